// The group-C input and output buffer utils.
#include <algorithm>
#include <atomic>
#include <string>

#include "cfg.h"
#include "dbs_translator.h"
#include "dev_device.h"
#include "dev_part_manager.h"
#include "dmgr_utility.h"
#include "dstr_translator_enums_auto.h"
#include "ombrel_internal_error.h"
#include "sin.h"
#include "tis_common.h"
#include "tis_common_util.h"
#include "tis_family_classes.h"
#include "tis_io_simulation.h"
#include "tis_manager_impl.h"
#include "tis_wolmerkv_util.h"
#include "tis_wolmerkv_util_common.h"

namespace
{
// Port numbers used as arc ends. The output buffer writes arcs from DB_BUFFER_IN and
// DB_OUTPUT_ENABLE to both DB_BUFFER_OUT and DB_BUFFER_OUTN; the input buffer writes one from
// DB_PAD_IN to DB_BUFFER_OUT.
constexpr DB_INPUT_PORT_TYPE DB_BUFFER_IN = static_cast<DB_INPUT_PORT_TYPE>(9);
constexpr DB_INPUT_PORT_TYPE DB_PAD_IN = static_cast<DB_INPUT_PORT_TYPE>(10);
constexpr DB_INPUT_PORT_TYPE DB_OUTPUT_ENABLE = static_cast<DB_INPUT_PORT_TYPE>(22);
constexpr DB_OUTPUT_PORT_TYPE DB_BUFFER_OUT = static_cast<DB_OUTPUT_PORT_TYPE>(114);
constexpr DB_OUTPUT_PORT_TYPE DB_BUFFER_OUTN = static_cast<DB_OUTPUT_PORT_TYPE>(115);
// adjust_output_rates() replaces 235 by 242 before its lookups, and 242 is also the strength used
// with the fallback standard.
constexpr DTM_NODE_ENUM DEFAULT_STRENGTH = static_cast<DTM_NODE_ENUM>(235);
constexpr DTM_NODE_ENUM DEFAULT_RATE_STRENGTH = static_cast<DTM_NODE_ENUM>(242);
// Stands in when the timing model has no rate, or no HSSI differential buffer delay, for the
// chosen standard.
constexpr DEV_IO_STANDARD_ENUM FALLBACK_STANDARD = static_cast<DEV_IO_STANDARD_ENUM>(1);

const char* const NOT_SUPPORTED_YET = "Could not perform requested action - may not be supported yet.\n";
const char* const PADTYPE_FIRST =
    "Could not perform requested action.\n"
    "Please specify IO mode (HPAD, VPAD, CLKPAD, etc).\n"
    "Example:  set_timing_variable PADTYPE HPAD\n";

// Debug names of values a user may have set: a value without a name shows as its number.
std::string standard_name(DEV_IO_STANDARD_ENUM standard)
{
    return dstr_is_valid_dev_io_standard_enum(standard) ? dstr_get_debug_string(standard)
                                                         : std::to_string(static_cast<int>(standard));
}

std::string strength_name(DEV_CURRENT_STRENGTH_ENUM strength)
{
    return dstr_is_valid_dev_current_strength_enum(strength) ? dstr_get_debug_string(strength)
                                                             : std::to_string(static_cast<int>(strength));
}

std::string oct_name(DEV_OCT_IMPEDANCE_MATCHING_ENUM oct)
{
    return dstr_is_valid_dev_oct_impedance_matching_enum(oct) ? dstr_get_debug_string(oct)
                                                               : std::to_string(static_cast<int>(oct));
}

// The pad's node at (8, type) below the given node; the type must name a node kind.
bool take_pad_node(TIS_UTIL* util, DTM_NODE_ENUM* io_type, DTM_TCL_REPORT* report, DTM_NODE* node,
                   const std::string& word)
{
    const DTM_NODE_ENUM type = DTM_STRING::get_dtm_node_enum(word.c_str());
    // An unknown word and a known type without a node are refused alike, and on refusal neither
    // the util nor the stored type changes. On success the util's timing node moves down to the
    // pad's node, so the lookups and arcs of calc_util() work there.
    DTM_NODE* pad = type == DTM_NODE_NONE ? nullptr : node->get_node(tis_node_enum(8), type);
    if (pad == nullptr)
        return tis_hulm_refuse(report, TIS_HULM_ACTION_REFUSED);
    util->set_dtm_timing_node(pad);
    *io_type = type;
    return true;
}

// The enum lookup of a key pair without transitions (the combinational-path offsets).
int offset_lookup(const DTM_NODE* node, int key)
{
    // The result may be DTM_ILLEGAL_DELAY. Callers assert that keys 234, 235 and 239 exist, but
    // treat 1038 and 1039 as optional additions.
    return node->get_node_delay(tis_dtm_enum(key), tis_node_enum(140));
}

// The buffer delay of the pad's kind: (key, DQS pad type), else (key, pad type), else 0.
int pad_type_delay(const DTM_NODE* node, int key, DTM_ENUM dqs_type, DTM_ENUM pad_type, DTM_NODE_ENUM in,
                   DTM_NODE_ENUM out)
{
    // The more specific DQS entry wins, even when its value is 0; the plain pad type is tried just
    // when that entry is missing. If both are missing, the pad adds nothing. For example, a
    // missing DQS entry and a pad entry of 30 give 30.
    int delay = node->get_node_delay(tis_dtm_enum(key), tis_node_enum(dqs_type), in, out);
    if (delay == DTM_ILLEGAL_DELAY)
        delay = node->get_node_delay(tis_dtm_enum(key), tis_node_enum(pad_type), in, out);
    return delay == DTM_ILLEGAL_DELAY ? 0 : delay;
}

// The process-wide switch of the local clock routing delay of input buffers.
std::atomic<bool>& local_clock_routing_delay_switch()
{
    // The INI is read once, on first use, and the value is then shared by every buffer util in the
    // process. It is atomic because utils may be computed on several threads.
    static std::atomic<bool> value{cfg_is_on_once("tis_enable_local_clock_routing_delay_annotation_from_ibuf", true)};
    return value;
}
}  // namespace

bool tis_wolmerkv_is_local_clock_routing_delay_annotation_from_ibuf_on()
{
    return local_clock_routing_delay_switch().load();
}

// The switch is private to this file and this is the one place that stores to it, so once forced
// on it stays on until the process ends. Input buffers computed later then follow the "on" branch
// whatever the INI said.
void tis_wolmerkv_force_local_clock_routing_delay_annotation_from_ibuf_on()
{
    // The family forces it, so the design a store records stands for the value forced; the
    // switch set keeps what the INI gave, which a fresh process of the design reads alike.
    local_clock_routing_delay_switch().store(true);
}

// --- TIS_WOLMERKV_IO_OBUF_UTIL -----------------------------------------------------------------

TIS_WOLMERKV_IO_OBUF_UTIL::TIS_WOLMERKV_IO_OBUF_UTIL()
{
    initialize();
}

TIS_WOLMERKV_IO_OBUF_UTIL::TIS_WOLMERKV_IO_OBUF_UTIL(DTM_NODE* node, short index)
    : TIS_UTIL_WITH_DELAY_CHAIN_INFO(node, index, nullptr, 0)
{
    initialize();
}

TIS_WOLMERKV_IO_OBUF_UTIL::~TIS_WOLMERKV_IO_OBUF_UTIL() = default;

void TIS_WOLMERKV_IO_OBUF_UTIL::initialize()
{
    // DTM_ILLEGAL_DELAY, DTM_NONE and DTM_NODE_NONE mark values nobody has set yet, as opposed to
    // a real 0. calc_util() asserts on a missing buffer time, and push_string_set() uses the
    // missing I/O type to insist on PADTYPE first.
    m_rise_or_fall_input = DTM_NODE_NONE;
    m_rise_or_fall_output = DTM_NODE_NONE;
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
    // With -1 the load is below any reference load of zero or more, so the output rate is not
    // derated until a real load is set.
    m_report_output_load_for_fmax_derating = -1;
    m_measured_output_load = -1;
    m_oe_connected = false;
    // Zero is outside the range 1 to 4 that adjust_output_rates() accepts, so a slew rate has to
    // be filled in before calc_util() runs, unless the INI ignores I/O rates.
    m_slew_rate = 0;
    m_aiot_trise = DTM_ILLEGAL_DELAY;
    m_aiot_tfall = DTM_ILLEGAL_DELAY;
    m_aiot_tzh = DTM_ILLEGAL_DELAY;
    m_aiot_tzl = DTM_ILLEGAL_DELAY;
    m_aiot_thz = DTM_ILLEGAL_DELAY;
    m_aiot_tlz = DTM_ILLEGAL_DELAY;
    m_tcl_flow = false;
    m_is_reg_used_in_io_decoder_out_path = false;
    m_is_reg_used_in_io_decoder_oe_path = false;
    m_enable_port_rate_reporting = true;
}

// All six arguments are plain ints, so a swapped pair compiles without complaint. The order is
// rise, fall, then the two enable times (tzh, tzl), then the two disable times (thz, tlz).
void TIS_WOLMERKV_IO_OBUF_UTIL::set_aiot_times(int trise, int tfall, int tzh, int tzl, int thz, int tlz)
{
    m_aiot_trise = trise;
    m_aiot_tfall = tfall;
    m_aiot_tzh = tzh;
    m_aiot_tzl = tzl;
    m_aiot_thz = thz;
    m_aiot_tlz = tlz;
}

bool TIS_WOLMERKV_IO_OBUF_UTIL::util_equals(const TIS_UTIL* util) const
{
    TIS_ASSERT(util != 0);
    // The cast is unchecked, so the caller must pass another output buffer util. The transition
    // pair and m_tcl_flow are not compared: the pair belongs to the latest calc_util() call, and
    // the flag tells how the util was fed. The delay chains come last, through the base class.
    const auto* other = static_cast<const TIS_WOLMERKV_IO_OBUF_UTIL*>(util);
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

int TIS_WOLMERKV_IO_OBUF_UTIL::model_worst(int a, int b) const
{
    // Timing models 1 and 2 take the smaller time, all others the larger, and a util without a
    // manager counts as model 0. For 300 and 420 this gives 300 under model 1 and 420 under model
    // 0.
    const int model = m_manager != nullptr ? static_cast<int>(m_manager->get_timing_model()) : 0;
    return model == 1 || model == 2 ? std::min(a, b) : std::max(a, b);
}

namespace
{
// The pin adjustment of a path whose buffer time is `time`.
long long pin_adjustment(int pin_delay, int time)
{
    // The adjustment applies only when time plus pin delay reaches 39, so time plus adjustment
    // cannot drop below zero. A pin delay of 100 on a time of 500 adds 61. A pin delay of 20 on a
    // time of 25 subtracts 19, leaving 6, but on a time of 10 the sum is 30 and nothing is added.
    // The test is done in 64 bits so that large delays cannot overflow.
    if (pin_delay != 0 && static_cast<long long>(time) + pin_delay >= 39)
        return static_cast<long long>(pin_delay) - 39;
    return 0;
}
}  // namespace

void TIS_WOLMERKV_IO_OBUF_UTIL::calc_util(DTM_NODE_ENUM in, DTM_NODE_ENUM out)
{
    TIS_ASSERT(m_dtm_node != 0);
    // The pair is remembered because adjust_for_output_delay_chains() takes no arguments and has
    // to work on the same transition.
    m_rise_or_fall_input = in;
    m_rise_or_fall_output = out;
    const bool family_8_12_18 = tis_wolmerkv_is_family_8_12_18();

    long long offset = 0;
    // The offset for a combinational path is left out when the register of the I/O decoder drives
    // the output path. Otherwise the timing model must provide it.
    if (!m_is_reg_used_in_io_decoder_out_path)
    {
        const int offset_due_to_comb_path = offset_lookup(m_dtm_node, 235);
        TIS_ASSERT(offset_due_to_comb_path != DTM_ILLEGAL_DELAY);
        offset = offset_due_to_comb_path;
    }
    // Key 1039 is an extra term for these families alone and may be missing from the model, in
    // which case it adds nothing.
    if (family_8_12_18)
    {
        const int extra = offset_lookup(m_dtm_node, 1039);
        if (extra != DTM_ILLEGAL_DELAY)
            offset += extra;
    }

    // A scripted util may have no simulated times, so the gaps are filled from the INI value, 0 by
    // default. Times that are already known are kept. The filled value stays in the member and is
    // then used for the remaining transitions as well.
    if (m_tcl_flow)
    {
        static const int tcl_flow_aiot_value = cfg_get_int_value_once("tis_tcl_flow_aiot_value", 0);
        if (m_aiot_trise == DTM_ILLEGAL_DELAY)
            m_aiot_trise = tcl_flow_aiot_value;
        if (m_aiot_tfall == DTM_ILLEGAL_DELAY)
            m_aiot_tfall = tcl_flow_aiot_value;
    }
    // The input transition alone picks the buffer time: 61 takes the rise time and 60 the fall
    // time. When no transition is given, the timing model decides between the two through
    // model_worst().
    int buffer_output_delay = DTM_ILLEGAL_DELAY;
    if (in == 61)
        buffer_output_delay = m_aiot_trise;
    else if (in == 60)
        buffer_output_delay = m_aiot_tfall;
    else if (in == DTM_NODE_NONE)
        buffer_output_delay = model_worst(m_aiot_trise, m_aiot_tfall);
    else
        TIS_INTERNAL_ERROR("Unknown delay annotation parameters");
    // Outside the scripted flow the times have to be set beforehand, by conduct_aiot_simulations()
    // or set_aiot_times().
    TIS_ASSERT(buffer_output_delay != DTM_ILLEGAL_DELAY);

    const int buffer_delay = pad_type_delay(m_dtm_node, 235, m_dtm_io_pad_dqs_type, m_dtm_io_pad_type, in, out);
    // The sum is formed in 64 bits and then turned back into an int delay. A buffer time of 500,
    // an offset of 20, a pad delay of 30 and a pin delay of 100 give 500 + 20 + 30 + 61 = 611.
    const int delay = tis_hulm_delay(static_cast<long long>(buffer_output_delay) + offset + buffer_delay +
                                     pin_adjustment(m_pin_delay, buffer_output_delay));
    // Both outputs of the pair get the same delay. The arcs must exist before the delay chains are
    // applied, since that step reads them back and adds to them.
    tis_wolmerkv_write_arc(m_dtm_node, delay, DB_BUFFER_IN, DB_BUFFER_OUT, in, out);
    tis_wolmerkv_write_arc(m_dtm_node, delay, DB_BUFFER_IN, DB_BUFFER_OUTN, in, out);

    if (m_oe_connected)
    {
        if (m_tcl_flow)
        {
            static const int tcl_flow_aiot_value = cfg_get_int_value_once("tis_tcl_flow_aiot_value", 0);
            // The four enable times are filled separately from the rise and fall times, because a
            // buffer without a connected enable does not need them.
            for (int* time : {&m_aiot_tlz, &m_aiot_thz, &m_aiot_tzl, &m_aiot_tzh})
            {
                if (*time == DTM_ILLEGAL_DELAY)
                    *time = tcl_flow_aiot_value;
            }
        }
        wolmerkv_style_annotate_oe_path_delay(in, out);
    }
    // This has to follow both arc-writing steps. It adds to whatever the arcs hold, so running it
    // twice without rewriting them would count the chains twice.
    adjust_for_output_delay_chains();
    adjust_output_rates();
}

void TIS_WOLMERKV_IO_OBUF_UTIL::wolmerkv_style_annotate_oe_path_delay(DTM_NODE_ENUM in, DTM_NODE_ENUM out)
{
    // The pair of input and output transitions selects the enable time: 61 to 61 is tlz, 61 to 60
    // is thz, 60 to 61 is tzh, and 60 to 60 is tzl. With no transition on either side, the worse
    // of tzh and tzl is used and the disable times play no part. A pair with a transition on one
    // side only is an internal error.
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
        buffer_oe_path_delay = model_worst(m_aiot_tzh, m_aiot_tzl);
    else
        TIS_INTERNAL_ERROR("Unknown delay annotation parameters");
    TIS_ASSERT(buffer_oe_path_delay != DTM_ILLEGAL_DELAY);

    long long offset = 0;
    // The enable path has its own register flag and its own offset key, 239 instead of the 235 of
    // the data path, so one path can be registered while the other is combinational.
    if (!m_is_reg_used_in_io_decoder_oe_path)
    {
        const int offset_due_to_comb_path_oe = offset_lookup(m_dtm_node, 239);
        TIS_ASSERT(offset_due_to_comb_path_oe != DTM_ILLEGAL_DELAY);
        offset = offset_due_to_comb_path_oe;
    }
    if (tis_wolmerkv_is_family_8_12_18())
    {
        const int extra = offset_lookup(m_dtm_node, 1039);
        if (extra != DTM_ILLEGAL_DELAY)
            offset += extra;
    }
    const int buffer_delay = pad_type_delay(m_dtm_node, 239, m_dtm_io_pad_dqs_type, m_dtm_io_pad_type, in, out);
    // Built like the data path, but the pin adjustment is tested against the enable time. The two
    // paths of one buffer can therefore get different adjustments from the same pin delay.
    const int delay = tis_hulm_delay(static_cast<long long>(buffer_oe_path_delay) + offset + buffer_delay +
                                     pin_adjustment(m_pin_delay, buffer_oe_path_delay));
    tis_wolmerkv_write_arc(m_dtm_node, delay, DB_OUTPUT_ENABLE, DB_BUFFER_OUT, in, out);
    tis_wolmerkv_write_arc(m_dtm_node, delay, DB_OUTPUT_ENABLE, DB_BUFFER_OUTN, in, out);
}

void TIS_WOLMERKV_IO_OBUF_UTIL::adjust_for_output_delay_chains()
{
    // Works on the transition pair saved by calc_util(), so it makes sense only from within that
    // call, after the arcs have been written.
    const DTM_NODE_ENUM in = m_rise_or_fall_input;
    const DTM_NODE_ENUM out = m_rise_or_fall_output;
    // The chain's delay; `absent` when the util holds no setting for it.
    auto chain_delay = [&](int chain, int kind, const char* name, int absent) {
        // A negative setting means the util has none for this chain, and the caller's substitute
        // is used. A setting that exists but has no delay in the model is an internal error rather
        // than a zero.
        const int setting = get_delay_chain_setting(static_cast<CGA_UINT_DATA_ENUM>(chain));
        if (setting < 0)
            return absent;
        const int delay = tis_wolmerkv_chain_delay(m_dtm_node, kind, setting, in, out);
        if (delay == DTM_ILLEGAL_DELAY)
        {
            const std::string text =
                std::string("Invalid delay chain. Chain: ") + name + "\tSetting: " + std::to_string(setting);
            TIS_INTERNAL_ERROR(text.c_str());
        }
        return delay;
    };
    const int t9 = chain_delay(152, 833, "T9", 0);
    // An enable chain without its own setting follows the data chain. With T9 at 120 and T10 at 80
    // and no enable settings, both sums below come to 200; if T9_OE is set to a delay of 50, the
    // enable sum becomes 130.
    const int t9_oe = chain_delay(298, 833, "T9_OE", t9);
    const int t10 = chain_delay(153, 834, "T10", 0);
    const int t10_oe = chain_delay(299, 834, "T10_OE", t10);

    long long delay_chain_delay = static_cast<long long>(t9) + t10;
    long long oe_delay_chain_delay = static_cast<long long>(t9_oe) + t10_oe;
    // These families do not add T10, and T9 counts only on a path that does not use the decoder's
    // register. With T9 at 120 the data path gets 120, or 0 when registered. T10 has still been
    // looked up above, so a bad T10 setting raises the error here too.
    if (tis_wolmerkv_is_family_8_12_18())
    {
        delay_chain_delay = m_is_reg_used_in_io_decoder_out_path ? 0 : t9;
        oe_delay_chain_delay = m_is_reg_used_in_io_decoder_oe_path ? 0 : t9_oe;
    }

    auto sum = [](int a, long long b) { return tis_hulm_delay(a + b); };
    const int buffer_in_to_out_delay = m_dtm_node->get_p2p_node_delay(DB_BUFFER_IN, DB_BUFFER_OUT, DTM_NONE, in, out);
    const int buffer_in_to_outn_delay = m_dtm_node->get_p2p_node_delay(DB_BUFFER_IN, DB_BUFFER_OUTN, DTM_NONE, in, out);
    // The write itself happens inside this condition: the arc must exist, and storing the
    // increased delay must succeed. The call may therefore not be moved into a check that some
    // builds leave out, or the chain delay would be lost.
    if (!(buffer_in_to_out_delay != DTM_ILLEGAL_DELAY &&
          m_dtm_node->set_p2p_node_delay(sum(buffer_in_to_out_delay, delay_chain_delay), DB_BUFFER_IN, DB_BUFFER_OUT,
                                         in, out)))
        TIS_INTERNAL_ERROR("buffer_in_to_out_delay != DTM_ILLEGAL_DELAY && m_dtm_node->set_p2p_node_delay(buffer_in_to_out_delay+delay_chain_delay, DB_BUFFER_IN, DB_BUFFER_OUT, m_rise_or_fall_input, m_rise_or_fall_output) == true");
    if (!(buffer_in_to_outn_delay != DTM_ILLEGAL_DELAY &&
          m_dtm_node->set_p2p_node_delay(sum(buffer_in_to_outn_delay, delay_chain_delay), DB_BUFFER_IN,
                                         DB_BUFFER_OUTN, in, out)))
        TIS_INTERNAL_ERROR("buffer_in_to_outn_delay != DTM_ILLEGAL_DELAY && m_dtm_node->set_p2p_node_delay(buffer_in_to_outn_delay+delay_chain_delay, DB_BUFFER_IN, DB_BUFFER_OUTN, m_rise_or_fall_input, m_rise_or_fall_output) == true");
    // The enable arcs are written only for a connected enable, so reading them back without one
    // would meet missing arcs.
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

void TIS_WOLMERKV_IO_OBUF_UTIL::adjust_output_rates()
{
    static const bool ignore_iorate = cfg_is_on_once("TIS_IGNORE_IORATE", false);
    static const bool force_reporting = cfg_is_on_once("TIS_FORCE_ENABLE_PORT_RATE_REPORTING", false);
    if (ignore_iorate)
    {
        tis_debug_printf("IO RATE (output rate) is forced ignored by INI");
        // An ignored rate is written as 0 instead of being left alone, so an earlier value on the
        // node does not survive.
        tis_hulm_write_node_value(m_dtm_node, 0, tis_dtm_enum(23));
        return;
    }
    DTM_NODE_ENUM drive = static_cast<DTM_NODE_ENUM>(m_dtm_oct_or_drive_strength);
    // The rate lookups below use 242 as the default strength, so the general default of 235 has to
    // be translated first.
    if (drive == DEFAULT_STRENGTH)
        drive = DEFAULT_RATE_STRENGTH;
    // Tested even when rate reporting is off, so each util has to carry a slew rate of 1 to 4 by
    // this point.
    if (m_slew_rate < 1 || m_slew_rate > 4)
        TIS_INTERNAL_ERROR("Illegal IO OBUF slew rate setting");
    // Slew rates 1 to 4 map to the node values 260 to 263.
    const DTM_NODE_ENUM slew = tis_node_enum(259 + m_slew_rate);

    int rate = DTM_ILLEGAL_DELAY;
    if (m_enable_port_rate_reporting || force_reporting)
    {
        int output_rate = m_dtm_node->get_node_delay(m_standard, drive, tis_node_enum(86), slew);
        if (output_rate == DTM_ILLEGAL_DELAY)
        {
            tis_debug_printf("TIS_WOLMERKV_IO_OBUF_UTIL::adjust_output_rates(): Output rate is not supported in tNodes "
                             "for IO standard!\nstandard=%s\ndrive_strength=%s\nmode=%s\n",
                             standard_name(m_standard).c_str(), DBS_TRANSLATOR::get_debug_string_name(drive).c_str(),
                             DBS_TRANSLATOR::get_debug_string_name(m_dtm_io_type).c_str());
            // The fallback lookup uses the default strength and leaves out the slew rate. It can
            // fail as well, and then DTM_ILLEGAL_DELAY is carried through to the node.
            output_rate = m_dtm_node->get_node_delay(FALLBACK_STANDARD, DEFAULT_RATE_STRENGTH, tis_node_enum(86));
        }
        // The reference load and the slope each fall back on their own, so a standard with just
        // one of them in the model combines its own value with the fallback's other value.
        int reference_load = m_dtm_node->get_node_delay(m_standard, drive, tis_node_enum(141), tis_node_enum(37));
        if (reference_load == DTM_ILLEGAL_DELAY)
            reference_load = m_dtm_node->get_node_delay(FALLBACK_STANDARD, DEFAULT_RATE_STRENGTH, tis_node_enum(141),
                                                        tis_node_enum(37));
        int load_slope = m_dtm_node->get_node_delay(m_standard, drive, tis_node_enum(141), tis_node_enum(142));
        if (load_slope == DTM_ILLEGAL_DELAY)
            load_slope = m_dtm_node->get_node_delay(FALLBACK_STANDARD, DEFAULT_RATE_STRENGTH, tis_node_enum(141),
                                                    tis_node_enum(142));
        // Each unit of load above the reference adds one slope to the rate. A rate of 2000, a
        // reference load of 10, a slope of 15 and a load of 14 give 2000 + 4 * 15 = 2060. A load
        // at or below the reference leaves 2000. The product is formed in 64 bits.
        rate = output_rate;
        // A rate, reference load or slope the model lacks is not derated.
        if (output_rate != DTM_ILLEGAL_DELAY && reference_load != DTM_ILLEGAL_DELAY &&
            load_slope != DTM_ILLEGAL_DELAY && m_report_output_load_for_fmax_derating > reference_load)
            rate = tis_hulm_delay(
                output_rate +
                (static_cast<long long>(m_report_output_load_for_fmax_derating) - reference_load) * load_slope);
    }
    // With reporting off, the value written is DTM_ILLEGAL_DELAY, which marks the rate as not
    // available rather than as zero.
    tis_hulm_write_node_value(m_dtm_node, rate, tis_dtm_enum(23));
}

void TIS_WOLMERKV_IO_OBUF_UTIL::conduct_aiot_simulations(CDB_ATOM_NODE* obuf_node)
{
    TIS_ASSERT(obuf_node != NULL);
    // Zeros rather than DTM_ILLEGAL_DELAY, so that calc_util() passes its assertions and the
    // simulated part simply adds nothing. The enable times are touched only for a connected
    // enable.
    auto no_results = [this] {
        m_aiot_trise = 0;
        m_aiot_tfall = 0;
        if (m_oe_connected)
        {
            m_aiot_tzh = 0;
            m_aiot_tzl = 0;
            m_aiot_thz = 0;
            m_aiot_tlz = 0;
        }
    };
    // Families without advanced I/O timing have no buffer simulation.
    if (!DEV_FAMILY_MANAGER::test_trait_of(tis_wolmerkv_current_family(), static_cast<DEV_FAMILY_TRAIT_ENUM>(101)))
    {
        no_results();
        return;
    }
    TIS_IO_SIMULATION simulation(m_manager);
    // Declared after the simulation and so destroyed before it, which keeps the manager this
    // object points to alive as long as the results are held.
    TIS_IO_SIMULATION_RESULTS sim{simulation.m_sin_manager, simulation.m_sin_manager->simulate_output(obuf_node)};
    SIN_SIMULATION_RESULTS* sim_results = sim.m_results;
    if (sim_results == nullptr)
    {
        no_results();
        return;
    }
    // No result object at all is accepted and gives zeros above, but a result object that reports
    // failure is an internal error.
    TIS_ASSERT(sim_results->get_simulation_success());
    // The endpoint decides which block of results is read. With endpoint 487 rise and fall come
    // from values 2 and 3, otherwise from 0 and 1; the enable times come from 8 to 11 or from 4 to
    // 7 in the same way.
    const bool endpoint = SIN_VALUE_UTILS::get_output_io_timing_endpoint(obuf_node) == 487;
    m_aiot_trise = tis_hulm_ps_from_seconds(sim_results->get_value(endpoint ? 2 : 0));
    m_aiot_tfall = tis_hulm_ps_from_seconds(sim_results->get_value(endpoint ? 3 : 1));
    static const bool use_aiot_for_output_enable = cfg_is_on_once("tis_use_aiot_for_output_enable", true);
    // When the INI turns this off or the enable simulation gives no results, the four enable times
    // keep their earlier values. calc_util() needs them to be set if the enable is connected.
    if (m_oe_connected && use_aiot_for_output_enable)
    {
        TIS_IO_SIMULATION_RESULTS oe{simulation.m_sin_manager, simulation.m_sin_manager->simulate_output_enable(obuf_node)};
        if (oe.m_results != nullptr)
        {
            const int first = endpoint ? 8 : 4;
            // The four consecutive values come in the order tzh, tzl, thz, tlz, the same order
            // set_aiot_times() takes them in. With endpoint 487 they are values 8, 9, 10 and 11.
            m_aiot_tzh = tis_hulm_ps_from_seconds(oe.m_results->get_value(first));
            m_aiot_tzl = tis_hulm_ps_from_seconds(oe.m_results->get_value(first + 1));
            m_aiot_thz = tis_hulm_ps_from_seconds(oe.m_results->get_value(first + 2));
            m_aiot_tlz = tis_hulm_ps_from_seconds(oe.m_results->get_value(first + 3));
        }
    }
}

bool TIS_WOLMERKV_IO_OBUF_UTIL::push_string_set(DTM_TCL_REPORT* report, const std::vector<std::string*>* str_vector,
                                                DTM_NODE* node)
{
    tis_hulm_check_push_arguments(report, str_vector, node);
    // An empty command returns false without a message of its own. The second word may be null, so
    // each command that needs one tests for it and otherwise falls through to a refusal.
    const std::string* first = tis_hulm_word(*str_vector, 0);
    if (first == nullptr)
        return false;
    const std::string* second = tis_hulm_word(*str_vector, 1);
    // An accepted command puts the util into the scripted flow.
    auto accept = [this] {
        m_tcl_flow = true;
        return true;
    };
    if (*first == "DONE")
    {
        // The output rate needs a slew rate the calculator fills; a util without one cannot compute.
        if (m_dtm_node == nullptr || m_slew_rate < 1 || m_slew_rate > 4)
            return tis_hulm_refuse(report, TIS_HULM_ACTION_REFUSED);
        // A scripted buffer has no pin delay, and 0 makes pin_adjustment() return 0. The flow flag
        // has to be set before the calculation, because calc_util() fills missing buffer times
        // only in the scripted flow.
        m_pin_delay = 0;
        m_tcl_flow = true;
        TIS_COMMON_UTIL::calc_util_all_transitions(this);
        return true;
    }
    // Stands before the pad type test, so the enable may be declared before PADTYPE. The words are
    // matched exactly, so "true" is refused.
    if (*first == "OE_DELAY_VALID" && second != nullptr)
    {
        if (*second == "TRUE")
            m_oe_connected = true;
        else if (*second == "FALSE")
            m_oe_connected = false;
        else
            return tis_hulm_refuse(report, "Invalid value for OE_DELAY_VALID.  Should be either TRUE or FALSE.\n");
        return accept();
    }
    // The && matters: if the pad node is refused, accept() does not run and the util stays out of
    // the scripted flow.
    if (*first == "PADTYPE" && second != nullptr)
        return take_pad_node(this, &m_dtm_io_type, report, node, *second) && accept();
    // The commands below set values that are looked up under the pad's node, so a pad type must
    // have been chosen first.
    if (m_dtm_io_type == DTM_NODE_NONE)
        return tis_hulm_refuse(report, PADTYPE_FIRST);
    // Just the first ten characters are compared, so a word such as "DELAYCHAIN_X" is passed on to
    // the base class, which decides whether it knows the chain.
    if (first->compare(0, 10, "DELAYCHAIN") == 0)
        return TIS_UTIL_WITH_DELAY_CHAIN_INFO::push_string_set(report, str_vector, node) && accept();
    if (*first == "STANDARD" && second != nullptr)
    {
        const DEV_IO_STANDARD_ENUM standard = dstr_get_dev_io_standard_enum_by_string(second->c_str());
        // Zero is refused even if it is a valid enum value, because initialize() uses it for "no
        // standard chosen".
        if (standard == 0 || !dstr_is_valid_dev_io_standard_enum(standard))
            return tis_hulm_refuse(report, TIS_HULM_ACTION_REFUSED);
        m_standard = standard;
        return accept();
    }
    if (*first == "DRIVE_STRENGTH" && second != nullptr)
    {
        const DEV_CURRENT_STRENGTH_ENUM strength = dstr_get_dev_current_strength_enum_by_string(second->c_str());
        if (strength == 0 || !dstr_is_valid_dev_current_strength_enum(strength))
            return tis_hulm_refuse(report, TIS_HULM_ACTION_REFUSED);
        m_drive_strength = strength;
        return accept();
    }
    return tis_hulm_refuse(report, NOT_SUPPORTED_YET);
}

void TIS_WOLMERKV_IO_OBUF_UTIL::dump_util(std::ostream& out)
{
    // The line break is part of the text here, which is why the flag lines below do not add one.
    auto yes_no = [](bool value) { return value ? "TRUE\n" : "FALSE\n"; };
    out << "\n" << get_index() << " : TIS_WOLMERKV_IO_OBUF_UTIL\n";
    out << "\tm_drive_strength = " << strength_name(m_drive_strength) << "\n";
    out << "\tm_oct = " << oct_name(m_oct) << "\n";
    out << "\tm_dtm_oct_or_drive_strength = " << DBS_TRANSLATOR::get_debug_string_name(m_dtm_oct_or_drive_strength)
        << "\n";
    out << "\tm_standard = " << standard_name(m_standard) << "\n";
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
    // The dump does not show m_slew_rate or m_dtm_io_buffer_type, although util_equals() compares
    // both. Two utils with identical dumps can therefore still be unequal.
    out << "\tm_enable_port_rate_reporting = " << (m_enable_port_rate_reporting ? 1 : 0) << "\n";
    dump_delay_chain_info(out);
}

// --- TIS_WOLMERKV_IO_IBUF_UTIL -----------------------------------------------------------------

namespace
{
// Single precision, to match the slew rate members it initializes.
constexpr float ILLEGAL_FLOAT = static_cast<float>(DTM_ILLEGAL_FLOAT);
}  // namespace

TIS_WOLMERKV_IO_IBUF_UTIL::TIS_WOLMERKV_IO_IBUF_UTIL()
{
    initialize();
}

TIS_WOLMERKV_IO_IBUF_UTIL::TIS_WOLMERKV_IO_IBUF_UTIL(DTM_NODE* node, short index)
    : TIS_UTIL_WITH_DELAY_CHAIN_INFO(node, index, nullptr, 0)
{
    initialize();
}

TIS_WOLMERKV_IO_IBUF_UTIL::~TIS_WOLMERKV_IO_IBUF_UTIL() = default;

void TIS_WOLMERKV_IO_IBUF_UTIL::initialize()
{
    // The rise and fall delays start as missing and are filled by get_input_timing_results(). The
    // pin delay starts as missing too, and calc_util() asserts that it has been set by then.
    m_rise_or_fall_input = DTM_NODE_NONE;
    m_rise_or_fall_output = DTM_NODE_NONE;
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
    m_is_driving_core = false;
}

bool TIS_WOLMERKV_IO_IBUF_UTIL::util_equals(const TIS_UTIL* util) const
{
    TIS_ASSERT(util != 0);
    // The cast is unchecked, so the caller must pass another input buffer util. The slew rates are
    // compared exactly, without a tolerance.
    const auto* other = static_cast<const TIS_WOLMERKV_IO_IBUF_UTIL*>(util);
    return m_standard == other->m_standard && m_pin_delay == other->m_pin_delay &&
           m_dtm_io_type == other->m_dtm_io_type && m_rise_input_slew_rate == other->m_rise_input_slew_rate &&
           m_fall_input_slew_rate == other->m_fall_input_slew_rate &&
           m_input_rise_delay == other->m_input_rise_delay && m_input_fall_delay == other->m_input_fall_delay &&
           m_dtm_io_pad_type == other->m_dtm_io_pad_type && m_dtm_io_buffer_type == other->m_dtm_io_buffer_type &&
           m_dtm_io_pad_dqs_type == other->m_dtm_io_pad_dqs_type &&
           m_enable_port_rate_reporting == other->m_enable_port_rate_reporting &&
           m_is_driving_core == other->m_is_driving_core && util_delay_chains_equals(util);
}

int TIS_WOLMERKV_IO_IBUF_UTIL::input_t9_delay(DTM_NODE_ENUM in, DTM_NODE_ENUM out) const
{
    // No setting means no delay, but a setting the model does not know is an internal error. The
    // result is const for a given node and setting, so it can be asked for in either branch of
    // calc_util().
    const int setting = get_delay_chain_setting(static_cast<CGA_UINT_DATA_ENUM>(146));
    if (setting < 0)
        return 0;
    const int delay = tis_wolmerkv_chain_delay(m_dtm_node, 827, setting, in, out);
    if (delay == DTM_ILLEGAL_DELAY)
    {
        const std::string text = "Invalid delay chain. Chain: T9\tSetting: " + std::to_string(setting);
        TIS_INTERNAL_ERROR(text.c_str());
    }
    return delay;
}

void TIS_WOLMERKV_IO_IBUF_UTIL::calc_util(DTM_NODE_ENUM in, DTM_NODE_ENUM out)
{
    TIS_ASSERT(m_dtm_node != 0);
    // The delay written at the end is the sum of pin delay, core offset, pad offset and buffer
    // delay. A pin delay of 50, a core offset of 90, a pad offset of 10 and a buffer delay of 400
    // give 550.
    m_rise_or_fall_input = in;
    m_rise_or_fall_output = out;
    static const bool debug = cfg_is_on_once("TIS_DEBUG_INPUT_TRANSITION_TIME", false);
    if (m_standard >= 2 && debug)
    {
        tis_debug_printf("The following debug messages are for INPUT TRANSITION TIME dependent INPUT BUFFER delays!!!");
        tis_debug_printf(SIN_VALUE_UTILS::is_true_differential(m_standard)
                             ? "This is a TRUE DIFFERENTIAL IO standard"
                             : "This is a SINGLE_ENDED IO standard or a PSEUDO DIFFERENTIAL IO standard");
        tis_debug_printf("IO Standard: %s", standard_name(m_standard).c_str());
    }

    // The buffer's own delay.
    int buffer_delay = 0;
    // HSSI differential inputs take their delay from the timing model, keyed by standard. Other
    // inputs use the delays stored in the util, which must both be present even when the requested
    // transition needs just one.
    if (m_is_hssi_differential)
    {
        buffer_delay = m_dtm_node->get_node_delay(m_standard, tis_node_enum(234), tis_node_enum(100), in, out);
        if (buffer_delay == DTM_ILLEGAL_DELAY)
        {
            tis_debug_printf("TIS_WOLMERKV_IO_IBUF_UTIL::calc_util(): IO standard not supported in tnode!\nstandard=%s\n",
                             standard_name(m_standard).c_str());
            // If the fallback standard has no entry either, the delay stays DTM_ILLEGAL_DELAY and
            // is counted as 0 in the sum below.
            buffer_delay = m_dtm_node->get_node_delay(FALLBACK_STANDARD, tis_node_enum(234), tis_node_enum(100), in, out);
        }
    }
    else
    {
        TIS_ASSERT(m_input_rise_delay != DTM_ILLEGAL_DELAY && m_input_fall_delay != DTM_ILLEGAL_DELAY);
        // The output transition picks the delay. Without one the larger is taken under every
        // timing model, unlike model_worst() of the output buffer, which takes the smaller for
        // models 1 and 2.
        if (out == DTM_NODE_NONE)
            buffer_delay = std::max(m_input_rise_delay, m_input_fall_delay);
        else if (out == 61)
            buffer_delay = m_input_rise_delay;
        else if (out == 60)
            buffer_delay = m_input_fall_delay;
        else
            TIS_INTERNAL_ERROR("Unknown");
    }
    TIS_ASSERT(m_pin_delay != DTM_ILLEGAL_DELAY);
    const int pad_offset = pad_type_delay(m_dtm_node, 234, m_dtm_io_pad_dqs_type, m_dtm_io_pad_type, in, out);

    // The offset toward the core.
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    TIS_ASSERT(device != 0 && device->get_basic_info() != 0);
    const DEV_FAMILY_ENUM family = device->get_basic_info()->get_family_enum();
    DEV_DEVICE_ENUM device_enum = DEV_PART_MANAGER::get_base_device_of(device->get_basic_info()->get_device_enum());
    // A device without a base stands for itself, so the comparison with 35, 47 and 64 also works
    // for a base device.
    if (device_enum == DEV_DEVICE_INVALID)
        device_enum = device->get_basic_info()->get_device_enum();
    TIS_ASSERT(device_enum != DEV_DEVICE_INVALID);
    const bool family_8_12_18 = family == 8 || family == 12 || family == 18;
    const bool switchable_base = device_enum == 35 || device_enum == 47 || device_enum == 64;
    // The same condition as in the constructor of the information manager. It must run before the
    // switch is read below, or the first input buffer of such a device would still follow the INI.
    if (family == 12 || family == 18 || (family == 8 && !switchable_base))
        tis_wolmerkv_force_local_clock_routing_delay_annotation_from_ibuf_on();

    long long core_offset = 0;
    if (tis_wolmerkv_is_local_clock_routing_delay_annotation_from_ibuf_on())
    {
        // With the switch on, an input driving the core gets just its T9 chain delay here, and the
        // combinational-path offset of key 234 is left out. With the switch off, family 8 adds
        // both. For a T9 delay of 90 and an offset of 40, that is 90 with the switch on and 130
        // with it off.
        if (family_8_12_18 && m_is_driving_core)
            core_offset = input_t9_delay(in, out);
    }
    else if (family == 8 && m_is_driving_core && m_dtm_io_buffer_type != 48)
    {
        const int offset_due_to_comb_path = offset_lookup(m_dtm_node, 234);
        TIS_ASSERT(offset_due_to_comb_path != DTM_ILLEGAL_DELAY);
        core_offset = static_cast<long long>(input_t9_delay(in, out)) + offset_due_to_comb_path;
    }
    if (family_8_12_18)
    {
        const int extra = offset_lookup(m_dtm_node, 1038);
        if (extra != DTM_ILLEGAL_DELAY)
            core_offset += extra;
    }

    // A missing or negative buffer delay counts as 0, so neither the marker value nor a negative
    // time can distort the sum.
    const long long usable_buffer_delay = buffer_delay == DTM_ILLEGAL_DELAY || buffer_delay < 0 ? 0 : buffer_delay;
    // Added in 64 bits and then converted back to an int delay, as in the output buffer. Just one
    // arc is written, since the input buffer has no inverted output here.
    m_dtm_node->add_p2p_node_delay(
        tis_hulm_delay(static_cast<long long>(m_pin_delay) + core_offset + pad_offset + usable_buffer_delay), DB_PAD_IN,
        DB_BUFFER_OUT, DTM_NONE, in, out);
    adjust_input_rates();
}

void TIS_WOLMERKV_IO_IBUF_UTIL::adjust_input_rates()
{
    static const bool ignore_iorate = cfg_is_on_once("TIS_IGNORE_IORATE", false);
    static const bool force_reporting = cfg_is_on_once("TIS_FORCE_ENABLE_PORT_RATE_REPORTING", false);
    if (ignore_iorate)
    {
        tis_debug_printf("IO RATE (intput rate) is forced ignored by INI");
        // As with the output rate, an ignored rate is stored as 0, here under key 22 instead of
        // 23.
        tis_hulm_write_node_value(m_dtm_node, 0, tis_dtm_enum(22));
        return;
    }
    // Stays in place when reporting is off, so the node then says that the rate is not available.
    int rate = DTM_ILLEGAL_DELAY;
    if (m_enable_port_rate_reporting || force_reporting)
    {
        // Depends on the standard alone: there is no slew rate, drive strength or load to derate
        // for, so the value is written as the model gives it. A standard without a rate takes the
        // one of the fallback standard.
        rate = m_dtm_node->get_node_delay(m_standard, tis_node_enum(241), tis_node_enum(86));
        if (rate == DTM_ILLEGAL_DELAY)
        {
            tis_debug_printf("TIS_WOLMERKV_IO_IBUF_UTIL::adjust_input_rates(): Input rate is not supported in tNodes "
                             "for IO standard!\nstandard=%s\nmode=%s\n",
                             standard_name(m_standard).c_str(),
                             DBS_TRANSLATOR::get_debug_string_name(m_dtm_io_type).c_str());
            rate = m_dtm_node->get_node_delay(FALLBACK_STANDARD, tis_node_enum(241), tis_node_enum(86));
        }
    }
    tis_hulm_write_node_value(m_dtm_node, rate, tis_dtm_enum(22));
}

void TIS_WOLMERKV_IO_IBUF_UTIL::get_input_timing_results(CDB_ATOM_NODE* ibuf_atom)
{
    TIS_MANAGER_IMPL* tis_manager = m_manager;
    TIS_ASSERT(tis_manager != NULL);
    TIS_IO_SIMULATION simulation(tis_manager);
    TIS_IO_SIMULATION_RESULTS input{simulation.m_sin_manager, simulation.m_sin_manager->simulate_input(ibuf_atom)};
    SIN_SIMULATION_RESULTS* results = input.m_results;
    // Missing results are an internal error here, whereas the output buffer accepts them and uses
    // zeros. The results must be read before this function returns, since the object holding them
    // is local.
    TIS_ASSERT(results != NULL);
    // Values 4 and 5 are taken as integers without the conversion from seconds that the output
    // buffer's results go through.
    m_input_rise_delay = results->get_int_value(4);
    m_input_fall_delay = results->get_int_value(5);
}

bool TIS_WOLMERKV_IO_IBUF_UTIL::push_string_set(DTM_TCL_REPORT* report, const std::vector<std::string*>* str_vector,
                                                DTM_NODE* node)
{
    tis_hulm_check_push_arguments(report, str_vector, node);
    const std::string* first = tis_hulm_word(*str_vector, 0);
    if (first == nullptr)
        return false;
    // Null when the command has a single word. Except for DONE, such a command ends in one of the
    // refusals below.
    const std::string* second = tis_hulm_word(*str_vector, 1);
    if (*first == "DONE")
    {
        // A buffer without simulated delays (and not HSSI differential) has nothing to compute from.
        if (m_dtm_node == nullptr ||
            (!m_is_hssi_differential &&
             (m_input_rise_delay == DTM_ILLEGAL_DELAY || m_input_fall_delay == DTM_ILLEGAL_DELAY)))
            return tis_hulm_refuse(report, TIS_HULM_ACTION_REFUSED);
        // Sets the pin delay that calc_util() insists on; for a scripted buffer it contributes
        // nothing. The slew rates get the fixed value 1.0, which replaces anything set before.
        m_pin_delay = 0;
        m_rise_input_slew_rate = 1.0f;
        m_fall_input_slew_rate = 1.0f;
        TIS_COMMON_UTIL::calc_util_all_transitions(this);
        return true;
    }
    // On success the util's timing node becomes the pad's node, so DONE has to come after PADTYPE
    // for the delays to land there.
    if (*first == "PADTYPE" && second != nullptr)
        return take_pad_node(this, &m_dtm_io_type, report, node, *second);
    if (m_dtm_io_type == DTM_NODE_NONE)
        return tis_hulm_refuse(report, PADTYPE_FIRST);
    if (*first == "STANDARD" && second != nullptr)
    {
        const DEV_IO_STANDARD_ENUM standard = dstr_get_dev_io_standard_enum_by_string(second->c_str());
        // As for the output buffer, 0 means "not chosen" and is refused.
        if (standard == 0 || !dstr_is_valid_dev_io_standard_enum(standard))
            return tis_hulm_refuse(report, TIS_HULM_ACTION_REFUSED);
        m_standard = standard;
        return true;
    }
    return tis_hulm_refuse(report, NOT_SUPPORTED_YET);
}

void TIS_WOLMERKV_IO_IBUF_UTIL::dump_util(std::ostream& out)
{
    out << "\n" << get_index() << " : TIS_WOLMERKV_IO_IBUF_UTIL\n";
    out << "\tm_standard = " << standard_name(m_standard) << "\n";
    out << "\tm_dtm_io_type = " << DBS_TRANSLATOR::get_debug_string_name(m_dtm_io_type) << "\n";
    // The input rise and fall delays and the slew rates are not printed, although util_equals()
    // compares them, so equal dumps do not prove equal utils.
    out << "\tm_pin_delay = " << m_pin_delay << "\n";
    out << "\tm_dtm_io_buffer_type = " << DBS_TRANSLATOR::get_debug_string_name(m_dtm_io_buffer_type) << "\n";
    out << "\tm_dtm_io_pad_type = " << DBS_TRANSLATOR::get_debug_string_name(m_dtm_io_pad_type) << "\n";
    out << "\tm_dtm_io_pad_dqs_type = " << DBS_TRANSLATOR::get_debug_string_name(m_dtm_io_pad_dqs_type) << "\n";
    // The label is shorter than the member's name, so a search through dumps has to use the text
    // as it stands here.
    out << "\tm_enable_port_rate_report = " << (m_enable_port_rate_reporting ? 1 : 0) << "\n";
    out << "\tm_is_driving_core = " << (m_is_driving_core ? 1 : 0) << "\n";
    dump_delay_chain_info(out);
}
