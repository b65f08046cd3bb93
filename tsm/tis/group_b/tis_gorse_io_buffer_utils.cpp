// The group-B pad, input-buffer and output-buffer utils.
#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

#include "cfg.h"
#include "dbs_translator.h"
#include "ombrel_internal_error.h"
#include "sin.h"
#include "tis_common.h"
#include "tis_common_util.h"
#include "tis_family_classes.h"
#include "tis_gorse_io_util.h"
#include "tis_gorse_io_util_common.h"
#include "tis_io_simulation.h"
#include "tis_manager_impl.h"
#include "tis_util_bodies.h"

namespace
{
constexpr int GORSE_IO_BUFFER_UTILS_GORSE_FAMILY = 55;
constexpr DB_INPUT_PORT_TYPE DB_BUFFER_IN = static_cast<DB_INPUT_PORT_TYPE>(9);
constexpr DB_INPUT_PORT_TYPE DB_PAD_IN = static_cast<DB_INPUT_PORT_TYPE>(10);
constexpr DB_INPUT_PORT_TYPE DB_OUTPUT_ENABLE = static_cast<DB_INPUT_PORT_TYPE>(22);
constexpr DB_OUTPUT_PORT_TYPE DB_BUFFER_OUT = static_cast<DB_OUTPUT_PORT_TYPE>(114);
constexpr DB_OUTPUT_PORT_TYPE DB_BUFFER_OUTN = static_cast<DB_OUTPUT_PORT_TYPE>(115);
constexpr DTM_NODE_ENUM DEFAULT_STRENGTH = static_cast<DTM_NODE_ENUM>(235);
constexpr DTM_NODE_ENUM DEFAULT_RATE_STRENGTH = static_cast<DTM_NODE_ENUM>(242);
constexpr DEV_IO_STANDARD_ENUM FALLBACK_STANDARD = static_cast<DEV_IO_STANDARD_ENUM>(1);
constexpr float ILLEGAL_FLOAT = static_cast<float>(DTM_ILLEGAL_FLOAT);
constexpr int GORSE_IO_BUFFER_UTILS_MIN_SUBTREE = 170;

// The enum lookup of a key pair without transitions (the combinational-path offsets).
int offset_lookup(const DTM_NODE* node, int key)
{
    return node->get_node_delay(tis_dtm_enum(key), tis_node_enum(140));
}

// The delay of the pad's kind: (key, DQS pad type), else (key, pad type), else 0.
int pad_type_delay(const DTM_NODE* node, int key, DTM_ENUM dqs_type, DTM_ENUM pad_type, DTM_NODE_ENUM in,
                   DTM_NODE_ENUM out)
{
    int delay = node->get_node_delay(tis_dtm_enum(key), tis_node_enum(dqs_type), in, out);
    if (delay == DTM_ILLEGAL_DELAY)
        delay = node->get_node_delay(tis_dtm_enum(key), tis_node_enum(pad_type), in, out);
    return delay == DTM_ILLEGAL_DELAY ? 0 : delay;
}

// A computed delay as a 32-bit delay, saturated at the 32-bit limits (a NaN counts 0).
int saturated_delay(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (value <= static_cast<double>(INT_MIN) + 2.0)
        return INT_MIN + 2;
    return static_cast<int>(value);
}

// The scaled and rounded simulation value; DTM_ILLEGAL_DELAY when it is no number or does not fit.
int rounded_time(double value, double scale)
{
    const double scaled = value * scale + 0.5;
    if (!(scaled > static_cast<double>(INT_MIN) - 1.0 && scaled < static_cast<double>(INT_MAX) + 1.0))
        return DTM_ILLEGAL_DELAY;
    return static_cast<int>(scaled);
}

// The pin adjustment of a path whose buffer time is `time`.
long long pin_adjustment(int pin_delay, int time)
{
    if (pin_delay != 0 && static_cast<long long>(time) + pin_delay >= 39)
        return static_cast<long long>(pin_delay) - 39;
    return 0;
}

int tcl_flow_aiot_value()
{
    static const int value = cfg_get_int_value_once("tis_tcl_flow_aiot_value", 0);
    return value;
}

bool ignore_iorate()
{
    static const bool value = cfg_is_on_once("TIS_IGNORE_IORATE", false);
    return value;
}

bool force_port_rate_reporting()
{
    static const bool value = cfg_is_on_once("TIS_FORCE_ENABLE_PORT_RATE_REPORTING", false);
    return value;
}

bool tco_assertion_disabled()
{
    static const bool value = cfg_is_on_once("tis_disable_tco_delay_chain_assertion", true);
    return value;
}
}  // namespace

// --- TIS_GORSE_IO_PAD_UTIL -------------------------------------------------------------------------

TIS_GORSE_IO_PAD_UTIL::TIS_GORSE_IO_PAD_UTIL() = default;
TIS_UTIL_DESTRUCTOR(TIS_GORSE_IO_PAD_UTIL)

void TIS_GORSE_IO_PAD_UTIL::dump_util(std::ostream& out)
{
    out << "\n" << get_index() << " : TIS_GORSE_IO_PAD_UTIL\n";
}

bool TIS_GORSE_IO_PAD_UTIL::util_equals(const TIS_UTIL*) const
{
    return true;
}

// --- TIS_GORSE_IO_IBUF_UTIL ------------------------------------------------------------------------

TIS_GORSE_IO_IBUF_UTIL::TIS_GORSE_IO_IBUF_UTIL()
{
    initialize();
}

TIS_GORSE_IO_IBUF_UTIL::TIS_GORSE_IO_IBUF_UTIL(DTM_NODE* node, short index) : TIS_UTIL(node, index, nullptr, 0)
{
    initialize();
}

TIS_UTIL_DESTRUCTOR(TIS_GORSE_IO_IBUF_UTIL)

void TIS_GORSE_IO_IBUF_UTIL::initialize()
{
    m_rise_or_fall_input = tis_node_enum(406);
    m_rise_or_fall_output = tis_node_enum(406);
    m_standard = static_cast<DEV_IO_STANDARD_ENUM>(0);
    m_is_hssi_differential = false;
    m_dtm_io_type = DTM_NODE_NONE;
    m_dtm_io_buffer_type = DTM_NODE_NONE;
    m_pin_delay = DTM_ILLEGAL_DELAY;
    m_rise_input_slew_rate = ILLEGAL_FLOAT;
    m_fall_input_slew_rate = ILLEGAL_FLOAT;
    m_input_rise_delay = DTM_ILLEGAL_DELAY;
    m_input_fall_delay = DTM_ILLEGAL_DELAY;
    m_dtm_io_pad_type = DTM_NONE;
    m_dtm_io_pad_dqs_type = DTM_NONE;
    m_enable_port_rate_reporting = true;
}

bool TIS_GORSE_IO_IBUF_UTIL::util_equals(const TIS_UTIL* util) const
{
    TIS_ASSERT(util != 0);
    const auto* other = static_cast<const TIS_GORSE_IO_IBUF_UTIL*>(util);
    const bool same = m_standard == other->m_standard && m_pin_delay == other->m_pin_delay &&
                      m_dtm_io_type == other->m_dtm_io_type &&
                      m_rise_input_slew_rate == other->m_rise_input_slew_rate &&
                      m_fall_input_slew_rate == other->m_fall_input_slew_rate &&
                      m_dtm_io_pad_type == other->m_dtm_io_pad_type &&
                      m_dtm_io_buffer_type == other->m_dtm_io_buffer_type &&
                      m_dtm_io_pad_dqs_type == other->m_dtm_io_pad_dqs_type &&
                      m_enable_port_rate_reporting == other->m_enable_port_rate_reporting;
    if (!same || tis_gorse_io_family() == GORSE_IO_BUFFER_UTILS_GORSE_FAMILY)
        return same;
    return m_input_rise_delay == other->m_input_rise_delay && m_input_fall_delay == other->m_input_fall_delay;
}

bool TIS_GORSE_IO_IBUF_UTIL::buffer_delay(DTM_NODE_ENUM in, DTM_NODE_ENUM out, bool computing, int* delay) const
{
    static const bool debug = cfg_is_on_once("TIS_DEBUG_INPUT_TRANSITION_TIME", false);
    const bool trace = computing && debug;
    const bool gorse = tis_gorse_io_family() == GORSE_IO_BUFFER_UTILS_GORSE_FAMILY;
    const bool true_differential = m_standard >= 2 && SIN_VALUE_UTILS::is_true_differential(m_standard);
    if (gorse && !true_differential)
    {
        // B/sqrt(s) + A + C/s with the coefficients of the standard at the transitions.
        auto formula = [this, trace](float rate, DTM_NODE_ENUM c_in, DTM_NODE_ENUM c_out, int* value) {
            int coefficient[3];
            for (int i = 0; i < 3; ++i)
            {
                coefficient[i] = m_dtm_node->get_node_delay(m_standard, tis_node_enum(986 + i), tis_node_enum(219),
                                                            c_in, c_out);
                if (coefficient[i] == DTM_ILLEGAL_DELAY)
                    return false;
            }
            // A rate that is no positive number has no delay.
            if (!(rate > 0.0f) || std::isinf(rate))
                return false;
            if (trace)
                tis_debug_printf("INPUT SLEW RATE: %f V/ns A=%i, B=%i, C=%i", static_cast<double>(rate), coefficient[0],
                                 coefficient[1], coefficient[2]);
            const float result = static_cast<float>(coefficient[1]) / std::sqrt(rate) +
                                 static_cast<float>(coefficient[0]) + static_cast<float>(coefficient[2]) / rate;
            *value = saturated_delay(result);
            return true;
        };
        if (in == DTM_NODE_NONE && out == DTM_NODE_NONE)
        {
            int rise = 0;
            int fall = 0;
            if (!formula(m_rise_input_slew_rate, tis_node_enum(61), tis_node_enum(61), &rise) ||
                !formula(m_fall_input_slew_rate, tis_node_enum(60), tis_node_enum(60), &fall))
                return false;
            *delay = std::max(rise, fall);
            return true;
        }
        const float rate = out == 61 ? m_rise_input_slew_rate : m_fall_input_slew_rate;
        return formula(rate, in, out, delay);
    }
    if ((gorse && true_differential) || (!gorse && m_is_hssi_differential))
    {
        int table = m_dtm_node->get_node_delay(m_standard, tis_node_enum(234), tis_node_enum(100), in, out);
        if (table == DTM_ILLEGAL_DELAY)
        {
            if (computing)
                tis_debug_printf("TIS_GORSE_IO_IBUF_UTIL::calc_util(): IO standard not supported in tnode!\nstandard=%s\n",
                                 tis_gorse_io_standard_name(m_standard).c_str());
            table = m_dtm_node->get_node_delay(FALLBACK_STANDARD, tis_node_enum(234), tis_node_enum(100), in, out);
        }
        *delay = table;
        return true;
    }
    if (m_input_rise_delay == DTM_ILLEGAL_DELAY || m_input_fall_delay == DTM_ILLEGAL_DELAY)
        return false;
    if (out == DTM_NODE_NONE)
        *delay = std::max(m_input_rise_delay, m_input_fall_delay);
    else if (out == 61)
        *delay = m_input_rise_delay;
    else if (out == 60)
        *delay = m_input_fall_delay;
    else
        return false;
    return true;
}

void TIS_GORSE_IO_IBUF_UTIL::calc_util(DTM_NODE_ENUM in, DTM_NODE_ENUM out)
{
    TIS_ASSERT(m_dtm_node != 0);
    m_rise_or_fall_input = in;
    m_rise_or_fall_output = out;
    static const bool debug = cfg_is_on_once("TIS_DEBUG_INPUT_TRANSITION_TIME", false);
    if (m_standard >= 2 && debug)
    {
        tis_debug_printf("The following debug messages are for INPUT TRANSITION TIME dependent INPUT BUFFER delays!!!");
        tis_debug_printf(SIN_VALUE_UTILS::is_true_differential(m_standard)
                             ? "This is a TRUE DIFFERENTIAL IO standard"
                             : "This is a SINGLE_ENDED IO standard or a PSEUDO DIFFERENTIAL IO standard");
        tis_debug_printf("IO Standard: %s", tis_gorse_io_standard_name(m_standard).c_str());
    }
    int delay = 0;
    if (!buffer_delay(in, out, true, &delay))
    {
        // Say which value is missing, as the family's computation names it.
        const bool gorse = tis_gorse_io_family() == GORSE_IO_BUFFER_UTILS_GORSE_FAMILY;
        if (gorse || m_is_hssi_differential)
            TIS_INTERNAL_ERROR("buffer_input_delay != DTM_ILLEGAL_DELAY");
        if (m_input_rise_delay == DTM_ILLEGAL_DELAY || m_input_fall_delay == DTM_ILLEGAL_DELAY)
            TIS_INTERNAL_ERROR("m_input_rise_delay != DTM_ILLEGAL_DELAY && m_input_fall_delay != DTM_ILLEGAL_DELAY");
        TIS_INTERNAL_ERROR("Unknown");
    }
    TIS_ASSERT(m_pin_delay != DTM_ILLEGAL_DELAY);
    const int pad_offset = pad_type_delay(m_dtm_node, 234, m_dtm_io_pad_dqs_type, m_dtm_io_pad_type, in, out);
    const long long usable = delay < 0 ? 0 : delay;
    m_dtm_node->add_p2p_node_delay(tis_hulm_delay(static_cast<long long>(m_pin_delay) + pad_offset + usable), DB_PAD_IN,
                                   DB_BUFFER_OUT, DTM_NONE, in, out);
    adjust_input_rates();
}

void TIS_GORSE_IO_IBUF_UTIL::adjust_input_rates()
{
    if (ignore_iorate())
    {
        tis_debug_printf("IO RATE (intput rate) is forced ignored by INI");
        tis_hulm_write_node_value(m_dtm_node, 0, tis_dtm_enum(22));
        return;
    }
    int rate = DTM_ILLEGAL_DELAY;
    if (m_enable_port_rate_reporting || force_port_rate_reporting())
    {
        rate = m_dtm_node->get_node_delay(m_standard, tis_node_enum(241), tis_node_enum(86));
        if (rate == DTM_ILLEGAL_DELAY)
        {
            tis_debug_printf("TIS_GORSE_IO_IBUF_UTIL::adjust_input_rates(): Input rate is not supported in tNodes "
                             "for IO standard!\nstandard=%s\nmode=%s\n",
                             tis_gorse_io_standard_name(m_standard).c_str(),
                             DBS_TRANSLATOR::get_debug_string_name(m_dtm_io_type).c_str());
            rate = m_dtm_node->get_node_delay(FALLBACK_STANDARD, tis_node_enum(241), tis_node_enum(86));
        }
    }
    tis_hulm_write_node_value(m_dtm_node, rate, tis_dtm_enum(22));
}

void TIS_GORSE_IO_IBUF_UTIL::get_input_timing_results(CDB_ATOM_NODE* ibuf_atom)
{
    TIS_MANAGER_IMPL* tis_manager = m_manager;
    TIS_ASSERT(tis_manager != NULL);
    TIS_IO_SIMULATION simulation(tis_manager);
    TIS_IO_SIMULATION_RESULTS input{simulation.m_sin_manager, simulation.m_sin_manager->simulate_input(ibuf_atom)};
    SIN_SIMULATION_RESULTS* results = input.m_results;
    TIS_ASSERT(results != NULL);
    m_input_rise_delay = results->get_int_value(4);
    m_input_fall_delay = results->get_int_value(5);
}

bool TIS_GORSE_IO_IBUF_UTIL::push_string_set(DTM_TCL_REPORT* report, const std::vector<std::string*>* str_vector,
                                             DTM_NODE* node)
{
    tis_hulm_check_push_arguments(report, str_vector, node);
    const std::string* first = tis_hulm_word(*str_vector, 0);
    if (first == nullptr)
        return false;
    const std::string* second = tis_hulm_word(*str_vector, 1);
    if (*first == "DONE")
    {
        if (m_dtm_node == nullptr)
            return tis_hulm_refuse(report, TIS_HULM_ACTION_REFUSED);
        const int pin_delay = m_pin_delay;
        const float rise_rate = m_rise_input_slew_rate;
        const float fall_rate = m_fall_input_slew_rate;
        m_pin_delay = 0;
        m_rise_input_slew_rate = 1.0f;
        m_fall_input_slew_rate = 1.0f;
        // A state the computation cannot start from (no simulated delays, a standard without
        // coefficients) is refused before anything is written.
        for (int i = 0; i < DTM_NODE::M_INPUT_OUTPUT_CONDITION_ARRAY_SIZE; ++i)
        {
            int delay = 0;
            if (!buffer_delay(DTM_NODE::m_input_condition[i], DTM_NODE::m_output_condition[i], false, &delay))
            {
                m_pin_delay = pin_delay;
                m_rise_input_slew_rate = rise_rate;
                m_fall_input_slew_rate = fall_rate;
                return tis_hulm_refuse(report, TIS_HULM_ACTION_REFUSED);
            }
        }
        TIS_COMMON_UTIL::calc_util_all_transitions(this);
        return true;
    }
    if (*first == "PADTYPE" && second != nullptr)
    {
        const DTM_NODE_ENUM type = tis_gorse_io_node_kind(*second);
        if (type == DTM_NODE_NONE)
            return tis_hulm_refuse(report, TIS_HULM_ACTION_REFUSED);
        if (!tis_gorse_io_take_node(this, report, node->get_node(tis_node_enum(8), type)))
            return false;
        m_dtm_io_type = type;
        return true;
    }
    if (m_dtm_io_type == DTM_NODE_NONE)
        return tis_hulm_refuse(report, TIS_GORSE_IO_PADTYPE_FIRST);
    if (*first == "STANDARD" && second != nullptr)
    {
        const DEV_IO_STANDARD_ENUM standard = tis_gorse_io_standard_of(*second);
        if (standard == 0)
            return tis_hulm_refuse(report, TIS_HULM_ACTION_REFUSED);
        m_standard = standard;
        return true;
    }
    return tis_hulm_refuse(report, TIS_GORSE_IO_NOT_SUPPORTED_YET);
}

void TIS_GORSE_IO_IBUF_UTIL::dump_util(std::ostream& out)
{
    out << "\n" << get_index() << " : TIS_GORSE_IO_IBUF_UTIL\n";
    out << "\tm_standard = " << tis_gorse_io_standard_name(m_standard) << "\n";
    out << "\tm_dtm_io_type = " << DBS_TRANSLATOR::get_debug_string_name(m_dtm_io_type) << "\n";
    out << "\tm_pin_delay = " << m_pin_delay << "\n";
    out << "\tm_dtm_io_buffer_type = " << DBS_TRANSLATOR::get_debug_string_name(m_dtm_io_buffer_type) << "\n";
    out << "\tm_dtm_io_pad_type = " << DBS_TRANSLATOR::get_debug_string_name(m_dtm_io_pad_type) << "\n";
    out << "\tm_dtm_io_pad_dqs_type = " << DBS_TRANSLATOR::get_debug_string_name(m_dtm_io_pad_dqs_type) << "\n";
    out << "\tm_enable_port_rate_report = " << (m_enable_port_rate_reporting ? 1 : 0) << "\n";
}

// --- TIS_GORSE_IO_OBUF_UTIL ------------------------------------------------------------------------

TIS_GORSE_IO_OBUF_UTIL::TIS_GORSE_IO_OBUF_UTIL()
{
    initialize();
}

TIS_GORSE_IO_OBUF_UTIL::TIS_GORSE_IO_OBUF_UTIL(DTM_NODE* node, short index)
    : TIS_UTIL_WITH_DELAY_CHAIN_INFO(node, index, nullptr, 0)
{
    initialize();
}

TIS_UTIL_DESTRUCTOR(TIS_GORSE_IO_OBUF_UTIL)

void TIS_GORSE_IO_OBUF_UTIL::initialize()
{
    m_rise_or_fall_input = tis_node_enum(406);
    m_rise_or_fall_output = tis_node_enum(406);
    m_standard = static_cast<DEV_IO_STANDARD_ENUM>(0);
    m_drive_strength = static_cast<DEV_CURRENT_STRENGTH_ENUM>(1);
    m_oct = static_cast<DEV_OCT_IMPEDANCE_MATCHING_ENUM>(1);
    m_dtm_oct_or_drive_strength = DTM_NONE;
    m_dtm_io_type = DTM_NODE_NONE;
    m_dtm_io_buffer_type = DTM_NODE_NONE;
    m_dtm_io_pad_type = DTM_NONE;
    m_dtm_io_pad_dqs_type = DTM_NONE;
    m_pin_delay = DTM_ILLEGAL_DELAY;
    m_report_output_load = -1;
    m_report_output_load_for_fmax_derating = -1;
    m_measured_output_load = -1;
    m_oe_connected = false;
    m_slew_rate = 0;
    set_aiot_times(DTM_ILLEGAL_DELAY, DTM_ILLEGAL_DELAY, DTM_ILLEGAL_DELAY, DTM_ILLEGAL_DELAY, DTM_ILLEGAL_DELAY,
                   DTM_ILLEGAL_DELAY);
    m_tcl_flow = false;
    m_is_reg_used_in_io_decoder_out_path = false;
    m_is_reg_used_in_io_decoder_oe_path = false;
    m_enable_port_rate_reporting = true;
}

void TIS_GORSE_IO_OBUF_UTIL::set_aiot_times(int trise, int tfall, int tzh, int tzl, int thz, int tlz)
{
    m_aiot_trise = trise;
    m_aiot_tfall = tfall;
    m_aiot_tzh = tzh;
    m_aiot_tzl = tzl;
    m_aiot_thz = thz;
    m_aiot_tlz = tlz;
}

bool TIS_GORSE_IO_OBUF_UTIL::util_equals(const TIS_UTIL* util) const
{
    TIS_ASSERT(util != 0);
    const auto* other = static_cast<const TIS_GORSE_IO_OBUF_UTIL*>(util);
    return m_standard == other->m_standard && m_drive_strength == other->m_drive_strength && m_oct == other->m_oct &&
           m_pin_delay == other->m_pin_delay && m_dtm_io_type == other->m_dtm_io_type &&
           m_dtm_io_buffer_type == other->m_dtm_io_buffer_type && m_dtm_io_pad_type == other->m_dtm_io_pad_type &&
           m_dtm_io_pad_dqs_type == other->m_dtm_io_pad_dqs_type &&
           m_report_output_load == other->m_report_output_load &&
           m_report_output_load_for_fmax_derating == other->m_report_output_load_for_fmax_derating &&
           m_measured_output_load == other->m_measured_output_load && m_oe_connected == other->m_oe_connected &&
           m_is_reg_used_in_io_decoder_out_path == other->m_is_reg_used_in_io_decoder_out_path &&
           m_is_reg_used_in_io_decoder_oe_path == other->m_is_reg_used_in_io_decoder_oe_path &&
           m_slew_rate == other->m_slew_rate && m_aiot_trise == other->m_aiot_trise &&
           m_aiot_tfall == other->m_aiot_tfall && m_aiot_tzh == other->m_aiot_tzh && m_aiot_tzl == other->m_aiot_tzl &&
           m_aiot_thz == other->m_aiot_thz && m_aiot_tlz == other->m_aiot_tlz &&
           m_enable_port_rate_reporting == other->m_enable_port_rate_reporting && util_delay_chains_equals(util);
}

int TIS_GORSE_IO_OBUF_UTIL::model_best_or_worst(int a, int b) const
{
    const int model = m_manager != nullptr ? static_cast<int>(m_manager->get_timing_model()) : 0;
    return model == 1 || model == 2 ? std::min(a, b) : std::max(a, b);
}

void TIS_GORSE_IO_OBUF_UTIL::calc_util(DTM_NODE_ENUM in, DTM_NODE_ENUM out)
{
    TIS_ASSERT(m_dtm_node != 0);
    m_rise_or_fall_input = in;
    m_rise_or_fall_output = out;

    long long offset = 0;
    if (!m_is_reg_used_in_io_decoder_out_path)
    {
        const int offset_due_to_comb_path = offset_lookup(m_dtm_node, 235);
        TIS_ASSERT(offset_due_to_comb_path != DTM_ILLEGAL_DELAY);
        offset = offset_due_to_comb_path;
    }
    if (m_tcl_flow)
    {
        if (m_aiot_trise == DTM_ILLEGAL_DELAY)
            m_aiot_trise = tcl_flow_aiot_value();
        if (m_aiot_tfall == DTM_ILLEGAL_DELAY)
            m_aiot_tfall = tcl_flow_aiot_value();
    }
    int buffer_output_delay = DTM_ILLEGAL_DELAY;
    if (in == 61)
        buffer_output_delay = m_aiot_trise;
    else if (in == 60)
        buffer_output_delay = m_aiot_tfall;
    else if (in == DTM_NODE_NONE)
        buffer_output_delay = model_best_or_worst(m_aiot_trise, m_aiot_tfall);
    else
        TIS_INTERNAL_ERROR("Unknown delay annotation parameters");
    TIS_ASSERT(buffer_output_delay != DTM_ILLEGAL_DELAY);

    const int buffer_delay = pad_type_delay(m_dtm_node, 235, m_dtm_io_pad_dqs_type, m_dtm_io_pad_type, in, out);
    const int delay = tis_hulm_delay(static_cast<long long>(buffer_output_delay) + offset + buffer_delay +
                                     pin_adjustment(m_pin_delay, buffer_output_delay));
    tis_gorse_io_store_arc(m_dtm_node, delay, DB_BUFFER_IN, DB_BUFFER_OUT, in, out);
    tis_gorse_io_store_arc(m_dtm_node, delay, DB_BUFFER_IN, DB_BUFFER_OUTN, in, out);

    if (m_oe_connected)
    {
        if (m_tcl_flow)
        {
            for (int* time : {&m_aiot_tlz, &m_aiot_thz, &m_aiot_tzl, &m_aiot_tzh})
            {
                if (*time == DTM_ILLEGAL_DELAY)
                    *time = tcl_flow_aiot_value();
            }
        }
        if (tis_gorse_io_family() == GORSE_IO_BUFFER_UTILS_GORSE_FAMILY)
            gorse_style_annotate_oe_path_delay(in, out);
        else
            ggx_style_annotate_oe_path_delay(in, out);
    }
    adjust_for_output_delay_chains();
    adjust_output_rates();
}

void TIS_GORSE_IO_OBUF_UTIL::gorse_style_annotate_oe_path_delay(DTM_NODE_ENUM in, DTM_NODE_ENUM out)
{
    int buffer_output_enable_delay = DTM_ILLEGAL_DELAY;
    int buffer_output_disable_delay = DTM_ILLEGAL_DELAY;
    if (in == 61)
    {
        buffer_output_enable_delay = m_aiot_tzh;
        buffer_output_disable_delay = m_aiot_tlz;
    }
    else if (in == 60)
    {
        buffer_output_enable_delay = m_aiot_tzl;
        buffer_output_disable_delay = m_aiot_thz;
    }
    else if (in == DTM_NODE_NONE)
    {
        buffer_output_enable_delay = model_best_or_worst(m_aiot_tzh, m_aiot_tzl);
        buffer_output_disable_delay = model_best_or_worst(m_aiot_thz, m_aiot_tlz);
    }
    else
        TIS_INTERNAL_ERROR("Unknown delay annotation parameters");
    TIS_ASSERT(!m_oe_connected || (buffer_output_enable_delay != DTM_ILLEGAL_DELAY && buffer_output_disable_delay != DTM_ILLEGAL_DELAY));
    const int selected = m_dtm_node->get_id() == GORSE_IO_BUFFER_UTILS_MIN_SUBTREE
                             ? std::min(buffer_output_enable_delay, buffer_output_disable_delay)
                             : std::max(buffer_output_enable_delay, buffer_output_disable_delay);

    DTM_NODE_ENUM drive = m_oct == 1 ? DTM_NODE::get_current_strength_dtm_enum_from_dev_enum(m_drive_strength)
                                     : DTM_NODE::get_oct_dtm_enum_from_dev_enum(m_oct);
    if (drive == DTM_NODE_NONE)
        drive = DEFAULT_STRENGTH;
    m_dtm_oct_or_drive_strength = static_cast<DTM_ENUM>(drive);

    long long load_adjustment = 0;
    if (m_report_output_load != m_measured_output_load)
    {
        const int per_load = m_dtm_node->get_node_delay(m_standard, drive, tis_node_enum(102));
        if (per_load == DTM_ILLEGAL_DELAY)
            tis_debug_printf("The IO standard %s does not have output load delay adjustment support.",
                             tis_gorse_io_standard_name(m_standard).c_str());
        else
            load_adjustment = static_cast<long long>(per_load) *
                              (static_cast<long long>(m_report_output_load) - m_measured_output_load);
    }
    long long offset = 0;
    if (!m_is_reg_used_in_io_decoder_oe_path)
    {
        const int offset_due_to_comb_path_oe = offset_lookup(m_dtm_node, 239);
        TIS_ASSERT(offset_due_to_comb_path_oe != DTM_ILLEGAL_DELAY);
        offset = offset_due_to_comb_path_oe;
    }
    const int buffer_delay = pad_type_delay(m_dtm_node, 239, m_dtm_io_pad_dqs_type, m_dtm_io_pad_type, in, out);
    const int delay =
        tis_hulm_delay(static_cast<long long>(buffer_delay) + m_pin_delay + offset + load_adjustment + selected);
    tis_gorse_io_store_arc(m_dtm_node, delay, DB_OUTPUT_ENABLE, DB_BUFFER_OUT, in, out);
    tis_gorse_io_store_arc(m_dtm_node, delay, DB_OUTPUT_ENABLE, DB_BUFFER_OUTN, in, out);

    const long long difference = static_cast<long long>(buffer_output_enable_delay) - buffer_output_disable_delay;
    tis_hulm_write_node_value(m_dtm_node, difference > 0 ? tis_hulm_delay(difference) : 0, tis_dtm_enum(106), in, out);
    tis_hulm_write_node_value(m_dtm_node, difference <= 0 ? tis_hulm_delay(-difference) : 0, tis_dtm_enum(107), in,
                              out);
}

void TIS_GORSE_IO_OBUF_UTIL::ggx_style_annotate_oe_path_delay(DTM_NODE_ENUM in, DTM_NODE_ENUM out)
{
    int buffer_oe_path_delay = DTM_ILLEGAL_DELAY;
    if (in == 61 && out == 61)
        buffer_oe_path_delay = m_aiot_tlz;
    else if (in == 61 && out == 60)
        buffer_oe_path_delay = m_aiot_thz;
    else if (in == 60 && out == 61)
        buffer_oe_path_delay = m_aiot_tzh;
    else if (in == 60 && out == 60)
        buffer_oe_path_delay = m_aiot_tzl;
    else if (in == DTM_NODE_NONE && out == DTM_NODE_NONE)
        buffer_oe_path_delay = model_best_or_worst(m_aiot_tzh, m_aiot_tzl);
    else
        TIS_INTERNAL_ERROR("Unknown delay annotation parameters");
    TIS_ASSERT(buffer_oe_path_delay != DTM_ILLEGAL_DELAY);

    long long offset = 0;
    if (!m_is_reg_used_in_io_decoder_oe_path)
    {
        const int offset_due_to_comb_path_oe = offset_lookup(m_dtm_node, 239);
        TIS_ASSERT(offset_due_to_comb_path_oe != DTM_ILLEGAL_DELAY);
        offset = offset_due_to_comb_path_oe;
    }
    const int buffer_delay = pad_type_delay(m_dtm_node, 239, m_dtm_io_pad_dqs_type, m_dtm_io_pad_type, in, out);
    const int delay = tis_hulm_delay(static_cast<long long>(buffer_oe_path_delay) + offset + buffer_delay +
                                     pin_adjustment(m_pin_delay, buffer_oe_path_delay));
    tis_gorse_io_store_arc(m_dtm_node, delay, DB_OUTPUT_ENABLE, DB_BUFFER_OUT, in, out);
    tis_gorse_io_store_arc(m_dtm_node, delay, DB_OUTPUT_ENABLE, DB_BUFFER_OUTN, in, out);
}

namespace
{
// An output delay chain: its setting key, lookup key and name.
struct OBUF_CHAIN
{
    int key;
    int kind;
    const char* name;
};
constexpr OBUF_CHAIN T9{152, 833, "T9"};
constexpr OBUF_CHAIN T9_FINE{305, 1044, "T9_FINE"};
constexpr OBUF_CHAIN T10{153, 834, "T10"};
constexpr OBUF_CHAIN T10_FINE{301, 1045, "T10_FINE"};
constexpr OBUF_CHAIN T10_OE{299, 834, "T10_OE"};
constexpr OBUF_CHAIN T10_OE_FINE{303, 1045, "T10_OE_FINE"};
constexpr OBUF_CHAIN T4{148, 828, "T4"};
constexpr OBUF_CHAIN TCO{14, 275, "Tco"};
constexpr OBUF_CHAIN TCOE{16, 279, "TCOE"};
}  // namespace

std::string TIS_GORSE_IO_OBUF_UTIL::invalid_chain_text() const
{
    if (m_dtm_node == nullptr)
        return std::string();
    for (int i = 0; i < DTM_NODE::M_INPUT_OUTPUT_CONDITION_ARRAY_SIZE; ++i)
    {
        const DTM_NODE_ENUM in = DTM_NODE::m_input_condition[i];
        const DTM_NODE_ENUM out = DTM_NODE::m_output_condition[i];
        for (const OBUF_CHAIN& chain : {T9, T9_FINE, T10, T10_FINE, T10_OE, T10_OE_FINE, T4, TCO, TCOE})
        {
            if ((chain.key == TCO.key || chain.key == TCOE.key) && tco_assertion_disabled())
                continue;
            if (tis_gorse_io_chain_delay(this, m_dtm_node, chain.key, chain.kind, in, out) == DTM_ILLEGAL_DELAY)
                return tis_gorse_io_invalid_chain(
                    chain.name, get_delay_chain_setting(static_cast<CGA_UINT_DATA_ENUM>(chain.key)));
        }
    }
    return std::string();
}

void TIS_GORSE_IO_OBUF_UTIL::adjust_for_output_delay_chains()
{
    const DTM_NODE_ENUM in = m_rise_or_fall_input;
    const DTM_NODE_ENUM out = m_rise_or_fall_output;
    auto chain_delay = [&](const OBUF_CHAIN& chain, int absent) {
        const int delay = tis_gorse_io_chain_delay(this, m_dtm_node, chain.key, chain.kind, in, out, absent);
        if (delay != DTM_ILLEGAL_DELAY)
            return delay;
        const std::string text =
            tis_gorse_io_invalid_chain(chain.name, get_delay_chain_setting(static_cast<CGA_UINT_DATA_ENUM>(chain.key)));
        if ((chain.key == TCO.key || chain.key == TCOE.key) && tco_assertion_disabled())
        {
            tis_debug_printf("%s", text.c_str());
            return 0;
        }
        TIS_INTERNAL_ERROR(text.c_str());
    };
    const int t9 = chain_delay(T9, 0);
    const int t9_fine = chain_delay(T9_FINE, 0);
    const int t10 = chain_delay(T10, 0);
    const int t10_fine = chain_delay(T10_FINE, 0);
    const int t10_oe = chain_delay(T10_OE, t10);
    const int t10_oe_fine = chain_delay(T10_OE_FINE, t10_fine);
    const int t4 = chain_delay(T4, 0);
    const int tco = chain_delay(TCO, 0);
    const int tcoe = chain_delay(TCOE, 0);

    const long long delay_chain_delay =
        static_cast<long long>(t4) + tco + t10_fine + t9_fine + static_cast<long long>(t10) + t9;
    const long long oe_delay_chain_delay =
        static_cast<long long>(tcoe) + t4 + t10_oe_fine + t9_fine + static_cast<long long>(t10_oe) + t9;
    auto sum = [](int a, long long b) { return tis_hulm_delay(a + b); };

    const int buffer_in_to_out_delay = m_dtm_node->get_p2p_node_delay(DB_BUFFER_IN, DB_BUFFER_OUT, DTM_NONE, in, out);
    const int buffer_in_to_outn_delay = m_dtm_node->get_p2p_node_delay(DB_BUFFER_IN, DB_BUFFER_OUTN, DTM_NONE, in, out);
    if (!(buffer_in_to_out_delay != DTM_ILLEGAL_DELAY &&
          m_dtm_node->set_p2p_node_delay(sum(buffer_in_to_out_delay, delay_chain_delay), DB_BUFFER_IN, DB_BUFFER_OUT,
                                         in, out)))
        TIS_INTERNAL_ERROR("buffer_in_to_out_delay != DTM_ILLEGAL_DELAY && m_dtm_node->set_p2p_node_delay(buffer_in_to_out_delay+delay_chain_delay, DB_BUFFER_IN, DB_BUFFER_OUT, m_rise_or_fall_input, m_rise_or_fall_output) == true");
    if (!(buffer_in_to_outn_delay != DTM_ILLEGAL_DELAY &&
          m_dtm_node->set_p2p_node_delay(sum(buffer_in_to_outn_delay, delay_chain_delay), DB_BUFFER_IN,
                                         DB_BUFFER_OUTN, in, out)))
        TIS_INTERNAL_ERROR("buffer_in_to_outn_delay != DTM_ILLEGAL_DELAY && m_dtm_node->set_p2p_node_delay(buffer_in_to_outn_delay+delay_chain_delay, DB_BUFFER_IN, DB_BUFFER_OUTN, m_rise_or_fall_input, m_rise_or_fall_output) == true");
    if (!m_oe_connected)
        return;
    const int buffer_oe_to_out_delay = m_dtm_node->get_p2p_node_delay(DB_OUTPUT_ENABLE, DB_BUFFER_OUT, DTM_NONE, in, out);
    const int buffer_oe_to_outn_delay =
        m_dtm_node->get_p2p_node_delay(DB_OUTPUT_ENABLE, DB_BUFFER_OUTN, DTM_NONE, in, out);
    if (!(buffer_oe_to_out_delay != DTM_ILLEGAL_DELAY &&
          m_dtm_node->set_p2p_node_delay(sum(buffer_oe_to_out_delay, oe_delay_chain_delay), DB_OUTPUT_ENABLE,
                                         DB_BUFFER_OUT, in, out)))
        TIS_INTERNAL_ERROR("buffer_oe_to_out_delay != DTM_ILLEGAL_DELAY && m_dtm_node->set_p2p_node_delay(buffer_oe_to_out_delay+oe_delay_chain_delay, DB_OUTPUT_ENABLE, DB_BUFFER_OUT, m_rise_or_fall_input, m_rise_or_fall_output) == true");
    if (!(buffer_oe_to_outn_delay != DTM_ILLEGAL_DELAY &&
          m_dtm_node->set_p2p_node_delay(sum(buffer_oe_to_outn_delay, oe_delay_chain_delay), DB_OUTPUT_ENABLE,
                                         DB_BUFFER_OUTN, in, out)))
        TIS_INTERNAL_ERROR("buffer_oe_to_outn_delay != DTM_ILLEGAL_DELAY && m_dtm_node->set_p2p_node_delay(buffer_oe_to_outn_delay+oe_delay_chain_delay, DB_OUTPUT_ENABLE, DB_BUFFER_OUTN, m_rise_or_fall_input, m_rise_or_fall_output) == true");
}

void TIS_GORSE_IO_OBUF_UTIL::adjust_output_rates()
{
    if (ignore_iorate())
    {
        tis_debug_printf("IO RATE (output rate) is forced ignored by INI");
        tis_hulm_write_node_value(m_dtm_node, 0, tis_dtm_enum(23));
        return;
    }
    DTM_NODE_ENUM drive = static_cast<DTM_NODE_ENUM>(m_dtm_oct_or_drive_strength);
    if (drive == DEFAULT_STRENGTH)
        drive = DEFAULT_RATE_STRENGTH;
    if (m_slew_rate < 1 || m_slew_rate > 4)
        TIS_INTERNAL_ERROR("Illegal IO OBUF slew rate setting");
    const DTM_NODE_ENUM slew = tis_node_enum(259 + m_slew_rate);

    int rate = DTM_ILLEGAL_DELAY;
    if (m_enable_port_rate_reporting || force_port_rate_reporting())
    {
        int output_rate = m_dtm_node->get_node_delay(m_standard, drive, tis_node_enum(86), slew);
        if (output_rate == DTM_ILLEGAL_DELAY)
        {
            tis_debug_printf("TIS_GORSE_IO_OBUF_UTIL::adjust_output_rates(): Output rate is not supported in tNodes "
                             "for IO standard!\nstandard=%s\ndrive_strength=%s\nmode=%s\n",
                             tis_gorse_io_standard_name(m_standard).c_str(),
                             DBS_TRANSLATOR::get_debug_string_name(drive).c_str(),
                             DBS_TRANSLATOR::get_debug_string_name(m_dtm_io_type).c_str());
            output_rate = m_dtm_node->get_node_delay(FALLBACK_STANDARD, DEFAULT_RATE_STRENGTH, tis_node_enum(86));
        }
        int reference_load = m_dtm_node->get_node_delay(m_standard, drive, tis_node_enum(141), tis_node_enum(37));
        if (reference_load == DTM_ILLEGAL_DELAY)
            reference_load = m_dtm_node->get_node_delay(FALLBACK_STANDARD, DEFAULT_RATE_STRENGTH, tis_node_enum(141),
                                                        tis_node_enum(37));
        int load_slope = m_dtm_node->get_node_delay(m_standard, drive, tis_node_enum(141), tis_node_enum(142));
        if (load_slope == DTM_ILLEGAL_DELAY)
            load_slope = m_dtm_node->get_node_delay(FALLBACK_STANDARD, DEFAULT_RATE_STRENGTH, tis_node_enum(141),
                                                    tis_node_enum(142));
        rate = output_rate;
        // A rate, reference load or slope the model lacks is not derated.
        if (output_rate != DTM_ILLEGAL_DELAY && reference_load != DTM_ILLEGAL_DELAY &&
            load_slope != DTM_ILLEGAL_DELAY && m_report_output_load_for_fmax_derating > reference_load)
            rate = tis_hulm_delay(
                output_rate +
                (static_cast<long long>(m_report_output_load_for_fmax_derating) - reference_load) * load_slope);
    }
    tis_hulm_write_node_value(m_dtm_node, rate, tis_dtm_enum(23));
}

void TIS_GORSE_IO_OBUF_UTIL::conduct_aiot_simulations(CDB_ATOM_NODE* obuf_node)
{
    TIS_ASSERT(obuf_node != NULL);
    TIS_IO_SIMULATION simulation(m_manager);
    TIS_IO_SIMULATION_RESULTS sim{simulation.m_sin_manager, simulation.m_sin_manager->simulate_output(obuf_node)};
    SIN_SIMULATION_RESULTS* sim_results = sim.m_results;
    if (sim_results == nullptr)
    {
        m_aiot_trise = 0;
        m_aiot_tfall = 0;
        if (m_oe_connected)
        {
            m_aiot_tzh = 0;
            m_aiot_tzl = 0;
            m_aiot_thz = 0;
            m_aiot_tlz = 0;
        }
        return;
    }
    TIS_ASSERT(sim_results->get_simulation_success());
    const bool endpoint = SIN_VALUE_UTILS::get_output_io_timing_endpoint(obuf_node) == 487;
    m_aiot_trise = rounded_time(sim_results->get_value(endpoint ? 2 : 0), 1e12);
    m_aiot_tfall = rounded_time(sim_results->get_value(endpoint ? 3 : 1), 1e12);
    static const bool use_aiot_for_output_enable = cfg_is_on_once("tis_use_aiot_for_output_enable", true);
    if (m_oe_connected && use_aiot_for_output_enable)
    {
        TIS_IO_SIMULATION_RESULTS oe{simulation.m_sin_manager, simulation.m_sin_manager->simulate_output_enable(obuf_node)};
        if (oe.m_results != nullptr)
        {
            const double scale = tis_gorse_io_family() == GORSE_IO_BUFFER_UTILS_GORSE_FAMILY ? 1.0 : 1e12;
            const int first = endpoint ? 8 : 4;
            m_aiot_tzh = rounded_time(oe.m_results->get_value(first), scale);
            m_aiot_tzl = rounded_time(oe.m_results->get_value(first + 1), scale);
            m_aiot_thz = rounded_time(oe.m_results->get_value(first + 2), scale);
            m_aiot_tlz = rounded_time(oe.m_results->get_value(first + 3), scale);
        }
    }
}

bool TIS_GORSE_IO_OBUF_UTIL::push_string_set(DTM_TCL_REPORT* report, const std::vector<std::string*>* str_vector,
                                             DTM_NODE* node)
{
    tis_hulm_check_push_arguments(report, str_vector, node);
    m_tcl_flow = true;
    const std::string* first = tis_hulm_word(*str_vector, 0);
    if (first == nullptr)
        return false;
    const std::string* second = tis_hulm_word(*str_vector, 1);
    if (*first == "DONE")
    {
        // The output rate needs the slew rate the calculator fills: a util without one cannot
        // compute; nor can one holding a chain setting the model has no delay for.
        if (m_dtm_node == nullptr || m_slew_rate < 1 || m_slew_rate > 4)
            return tis_hulm_refuse(report, TIS_HULM_ACTION_REFUSED);
        const std::string invalid_chain = invalid_chain_text();
        if (!invalid_chain.empty())
            return tis_hulm_refuse(report, invalid_chain);
        m_pin_delay = 0;
        TIS_COMMON_UTIL::calc_util_all_transitions(this);
        return true;
    }
    if (*first == "OE_DELAY_VALID" && second != nullptr)
    {
        if (*second == "TRUE")
            m_oe_connected = true;
        else if (*second == "FALSE")
            m_oe_connected = false;
        else
            return tis_hulm_refuse(report, "Invalid value for OE_DELAY_VALID.  Should be either TRUE or FALSE.\n");
        return true;
    }
    if (*first == "PADTYPE" && second != nullptr)
    {
        const DTM_NODE_ENUM type = tis_gorse_io_node_kind(*second);
        if (type == DTM_NODE_NONE)
            return tis_hulm_refuse(report, TIS_HULM_ACTION_REFUSED);
        if (!tis_gorse_io_take_node(this, report, node->get_node(tis_node_enum(8), type)))
            return false;
        m_dtm_io_type = type;
        return true;
    }
    if (m_dtm_io_type == DTM_NODE_NONE)
        return tis_hulm_refuse(report, TIS_GORSE_IO_PADTYPE_FIRST);
    if (first->compare(0, 10, "DELAYCHAIN") == 0)
        return TIS_UTIL_WITH_DELAY_CHAIN_INFO::push_string_set(report, str_vector, node);
    if (*first == "STANDARD" && second != nullptr)
    {
        const DEV_IO_STANDARD_ENUM standard = tis_gorse_io_standard_of(*second);
        if (standard == 0)
            return tis_hulm_refuse(report, TIS_HULM_ACTION_REFUSED);
        m_standard = standard;
        return true;
    }
    if (*first == "DRIVE_STRENGTH" && second != nullptr)
    {
        const DEV_CURRENT_STRENGTH_ENUM strength = tis_gorse_io_strength_of(*second);
        if (strength == 0)
            return tis_hulm_refuse(report, TIS_HULM_ACTION_REFUSED);
        m_drive_strength = strength;
        return true;
    }
    return tis_hulm_refuse(report, TIS_GORSE_IO_NOT_SUPPORTED_YET);
}

void TIS_GORSE_IO_OBUF_UTIL::dump_util(std::ostream& out)
{
    auto yes_no = [](bool value) { return value ? "TRUE\n" : "FALSE\n"; };
    out << "\n" << get_index() << " : TIS_GORSE_IO_OBUF_UTIL\n";
    out << "\tm_drive_strength = " << tis_gorse_io_strength_name(m_drive_strength) << "\n";
    out << "\tm_oct = " << tis_gorse_io_oct_name(m_oct) << "\n";
    out << "\tm_dtm_oct_or_drive_strength = " << DBS_TRANSLATOR::get_debug_string_name(m_dtm_oct_or_drive_strength)
        << "\n";
    out << "\tm_standard = " << tis_gorse_io_standard_name(m_standard) << "\n";
    out << "\tm_dtm_io_type = " << DBS_TRANSLATOR::get_debug_string_name(m_dtm_io_type) << "\n";
    out << "\tm_dtm_io_pad_type = " << DBS_TRANSLATOR::get_debug_string_name(m_dtm_io_pad_type) << "\n";
    out << "\tm_dtm_io_pad_dqs_type = " << DBS_TRANSLATOR::get_debug_string_name(m_dtm_io_pad_dqs_type) << "\n";
    out << "\tm_pin_delay = " << m_pin_delay << "\n";
    out << "\tm_report_output_load = " << m_report_output_load << "\n";
    out << "\tm_report_output_load_for_fmax_derating = " << m_report_output_load_for_fmax_derating << "\n";
    out << "\tm_measured_output_load = " << m_measured_output_load << "\n";
    out << "\tm_oe_connected = " << yes_no(m_oe_connected);
    out << "\tm_is_reg_used_in_io_decoder_out_path = " << yes_no(m_is_reg_used_in_io_decoder_out_path);
    out << "\tm_is_reg_used_in_io_decoder_oe_path = " << yes_no(m_is_reg_used_in_io_decoder_oe_path);
    out << "\tm_aiot_trise = " << m_aiot_trise << "\n";
    out << "\tm_aiot_tfall = " << m_aiot_tfall << "\n";
    out << "\tm_aiot_tzh = " << m_aiot_tzh << "\n";
    out << "\tm_aiot_tzl = " << m_aiot_tzl << "\n";
    out << "\tm_aiot_thz = " << m_aiot_thz << "\n";
    out << "\tm_aiot_tlz = " << m_aiot_tlz << "\n";
    out << "\tm_enable_port_rate_reporting = " << (m_enable_port_rate_reporting ? 1 : 0) << "\n";
    dump_delay_chain_info(out);
}
