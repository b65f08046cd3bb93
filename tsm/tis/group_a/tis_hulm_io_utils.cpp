// The I/O buffer utils of group A: output buffer and input buffer.
#include <algorithm>
#include <cmath>
#include <string>

#include "cfg.h"
#include "dbs_translator.h"
#include "dstr_translator_enums_auto.h"
#include "ombrel_internal_error.h"
#include "sin.h"
#include "tis_common.h"
#include "tis_common_util.h"
#include "tis_family_classes.h"
#include "tis_io_simulation.h"
#include "tis_hulm_util.h"
#include "tis_hulm_util_common.h"
#include "tis_manager_impl.h"

namespace
{
constexpr DB_INPUT_PORT_TYPE DB_BUFFER_IN = static_cast<DB_INPUT_PORT_TYPE>(9);
constexpr DB_INPUT_PORT_TYPE DB_OUTPUT_ENABLE = static_cast<DB_INPUT_PORT_TYPE>(22);
constexpr DB_OUTPUT_PORT_TYPE DB_BUFFER_OUT = static_cast<DB_OUTPUT_PORT_TYPE>(114);
constexpr DB_OUTPUT_PORT_TYPE DB_BUFFER_OUTN = static_cast<DB_OUTPUT_PORT_TYPE>(115);
// This key stands in for the strength when the set one has no DTM counterpart, and it goes with
// FALLBACK_STANDARD in the second try of the output delay lookups.
constexpr DTM_NODE_ENUM DEFAULT_STRENGTH = static_cast<DTM_NODE_ENUM>(235);
// Rate lookups use this key where delay lookups use DEFAULT_STRENGTH; adjust_output_rates swaps
// the one for the other before it reads the node.
constexpr DTM_NODE_ENUM DEFAULT_RATE_STRENGTH = static_cast<DTM_NODE_ENUM>(242);
// Lookups that find nothing for the set standard are tried once more with this one. The fall-back
// applies to that lookup alone and is never stored in m_standard.
constexpr DEV_IO_STANDARD_ENUM FALLBACK_STANDARD = static_cast<DEV_IO_STANDARD_ENUM>(1);
constexpr DEV_IO_STANDARD_ENUM PCI_STANDARD = static_cast<DEV_IO_STANDARD_ENUM>(16);
constexpr DEV_IO_STANDARD_ENUM PCI_X_STANDARD = static_cast<DEV_IO_STANDARD_ENUM>(17);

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

// The family is compared as an integer because the callers list families by number, for example
// {14, 53}. An empty list matches nothing.
bool is_family(DEV_FAMILY_ENUM family, std::initializer_list<int> families)
{
    return std::find(families.begin(), families.end(), static_cast<int>(family)) != families.end();
}

// The pad's node at (8, type) below the root; the type must name a node kind.
bool take_pad_node(TIS_UTIL* util, DTM_NODE_ENUM* io_type, DTM_TCL_REPORT* report, DTM_NODE* root,
                   const std::string& word)
{
    const DTM_NODE_ENUM type = DTM_STRING::get_dtm_node_enum(word.c_str());
    // A word that names no node kind would end the path early and select the I/O node itself.
    DTM_NODE* pad = type == DTM_NODE_NONE ? nullptr : root->get_node(tis_node_enum(8), type);
    // Both a word without a node kind and a kind missing below the root end here, before anything
    // is stored, so a refused PADTYPE leaves the util's node and I/O type as they were.
    if (pad == nullptr)
        return tis_hulm_refuse(report, TIS_HULM_ACTION_REFUSED);
    // The node and the I/O type are set together. A type other than DTM_NODE_NONE is what later
    // lets push_string_set accept STANDARD and the commands after it.
    util->set_dtm_timing_node(pad);
    *io_type = type;
    return true;
}

}  // namespace

// --- TIS_HULM_IO_OBUF_UTIL ---------------------------------------------------------------------

TIS_HULM_IO_OBUF_UTIL::TIS_HULM_IO_OBUF_UTIL()
{
    initialize();
}

TIS_HULM_IO_OBUF_UTIL::TIS_HULM_IO_OBUF_UTIL(DTM_NODE* node, short index)
    : TIS_UTIL_WITH_DELAY_CHAIN_INFO(node, index, nullptr, 0)
{
    initialize();
}

TIS_HULM_IO_OBUF_UTIL::~TIS_HULM_IO_OBUF_UTIL() = default;

// Puts every setting into a "not set" state that the computation recognises: DTM_ILLEGAL_DELAY for
// delays, and equal values for the loads. A new field needs a start value here, since both
// constructors rely on this method alone for the class's own fields.
void TIS_HULM_IO_OBUF_UTIL::initialize()
{
    m_rise_or_fall_input = tis_node_enum(406);
    m_rise_or_fall_output = tis_node_enum(406);
    m_standard = static_cast<DEV_IO_STANDARD_ENUM>(0);
    m_drive_strength = static_cast<DEV_CURRENT_STRENGTH_ENUM>(1);
    // The value 1 means that no impedance matching is chosen: calc_util then takes the strength
    // key from m_drive_strength, and from m_oct for any other value.
    m_oct = static_cast<DEV_OCT_IMPEDANCE_MATCHING_ENUM>(1);
    m_dtm_oct_or_drive_strength = DTM_NONE;
    m_dtm_io_type = DTM_NODE_NONE;
    m_pin_delay = DTM_ILLEGAL_DELAY;
    // The reported and the measured load start equal, so calc_util adds no load adjustment until a
    // caller sets them apart.
    m_report_output_load = -1;
    m_report_output_load_for_fmax_derating = -1;
    m_measured_output_load = -1;
    m_oe_connected = false;
    // While either of the rise and fall annotations is illegal, calc_util builds the data delay
    // from the node's tables; once both are set they replace the table's buffer delay and the load
    // adjustment.
    m_aiot_trise = DTM_ILLEGAL_DELAY;
    m_aiot_tfall = DTM_ILLEGAL_DELAY;
    m_aiot_tzh = DTM_ILLEGAL_DELAY;
    m_aiot_tzl = DTM_ILLEGAL_DELAY;
    m_aiot_thz = DTM_ILLEGAL_DELAY;
    m_aiot_tlz = DTM_ILLEGAL_DELAY;
    m_is_reg_used_in_io_decoder_out_path = false;
    m_is_reg_used_in_io_decoder_oe_path = false;
}

// Compares the settings and annotations that feed the computation, then the delay chains. The
// transition pair and m_dtm_oct_or_drive_strength are left out because calc_util sets them anew on
// each call. The cast is unchecked, so the caller must pass a util of this same class.
bool TIS_HULM_IO_OBUF_UTIL::util_equals(const TIS_UTIL* util) const
{
    TIS_ASSERT(util != 0);
    const auto* other = static_cast<const TIS_HULM_IO_OBUF_UTIL*>(util);
    return m_aiot_trise == other->m_aiot_trise && m_aiot_tfall == other->m_aiot_tfall &&
           m_aiot_tzh == other->m_aiot_tzh && m_aiot_tzl == other->m_aiot_tzl && m_aiot_thz == other->m_aiot_thz &&
           m_aiot_tlz == other->m_aiot_tlz && m_measured_output_load == other->m_measured_output_load &&
           m_report_output_load_for_fmax_derating == other->m_report_output_load_for_fmax_derating &&
           m_report_output_load == other->m_report_output_load && m_dtm_io_type == other->m_dtm_io_type &&
           m_pin_delay == other->m_pin_delay && m_oct == other->m_oct && m_drive_strength == other->m_drive_strength &&
           m_standard == other->m_standard &&
           m_is_reg_used_in_io_decoder_out_path == other->m_is_reg_used_in_io_decoder_out_path &&
           m_is_reg_used_in_io_decoder_oe_path == other->m_is_reg_used_in_io_decoder_oe_path &&
           m_oe_connected == other->m_oe_connected && util_delay_chains_equals(util);
}

// Picks the pessimistic one of two delays for the manager's timing model: the smaller for models 1
// and 2, the larger otherwise. With 120 and 150, model 1 gives 120 and model 0 gives 150. A util
// without a manager counts as model 0.
int TIS_HULM_IO_OBUF_UTIL::model_worst(int a, int b) const
{
    const int model = m_manager != nullptr ? static_cast<int>(m_manager->get_timing_model()) : 0;
    return model == 1 || model == 2 ? std::min(a, b) : std::max(a, b);
}

void TIS_HULM_IO_OBUF_UTIL::trace_unsupported_standard() const
{
    tis_debug_printf("Internal Warning: TIS_HULM_IO_OBUF_UTIL::calc_util(): IO standard not supported in tnode!\n"
                     "standard=%s\ndrive strength=%s\n",
                     standard_name(m_standard).c_str(), strength_name(m_drive_strength).c_str());
}

// Computes the arcs for one transition pair, in a fixed order: strength key and standard, data
// arcs, output-enable arcs, delay chains, rate. The chain step reads back the arcs written before
// it and adds to them, so it must come after both, and the helpers rely on the strength key set at
// the start.
void TIS_HULM_IO_OBUF_UTIL::calc_util(DTM_NODE_ENUM input_transition, DTM_NODE_ENUM output_transition)
{
    m_rise_or_fall_input = input_transition;
    m_rise_or_fall_output = output_transition;
    const DEV_FAMILY_ENUM family = tis_hulm_current_family();
    TIS_ASSERT(m_dtm_node != 0);

    m_dtm_oct_or_drive_strength =
        static_cast<DTM_ENUM>(m_oct == 1 ? DTM_NODE::get_current_strength_dtm_enum_from_dev_enum(m_drive_strength)
                                         : DTM_NODE::get_oct_dtm_enum_from_dev_enum(m_oct));
    // A strength without a DTM counterpart is replaced rather than refused, so the lookups below
    // always have a key. obuf_values_present makes the same replacement and must stay in step with
    // this.
    if (m_dtm_oct_or_drive_strength == DTM_NONE)
    {
        m_dtm_oct_or_drive_strength = static_cast<DTM_ENUM>(DEFAULT_STRENGTH);
        tis_debug_printf("Warning: Invalid drive strength");
    }
    // The replacement is stored in the member, so later calls, the helpers and dump_util all see
    // PCI-X.
    if (m_standard == PCI_STANDARD)
    {
        m_standard = PCI_X_STANDARD;
        tis_debug_printf("WARNING: PCI should NOT be used anymore!");
    }
    const DTM_NODE_ENUM strength = static_cast<DTM_NODE_ENUM>(m_dtm_oct_or_drive_strength);

    int buffer_output_delay =
        m_dtm_node->get_node_delay(m_standard, strength, tis_node_enum(101), input_transition, output_transition);
    // The second try changes both the standard and the strength but only for this delay. The load,
    // output-enable and rate lookups still start from the set standard and each falls back by
    // itself.
    if (buffer_output_delay == DTM_ILLEGAL_DELAY)
    {
        trace_unsupported_standard();
        buffer_output_delay = m_dtm_node->get_node_delay(FALLBACK_STANDARD, DEFAULT_STRENGTH, tis_node_enum(101),
                                                         input_transition, output_transition);
    }
    TIS_ASSERT(buffer_output_delay != DTM_ILLEGAL_DELAY);

    // The table delay holds for the measured load, and this term moves it to the reported load.
    // With 12 per load unit, a measured load of 0 and a reported load of 10 it is 120; a reported
    // load below the measured one makes it negative. The product is formed in 64 bits, as two int
    // factors could overflow.
    long long load_adjustment = 0;
    if (m_report_output_load != m_measured_output_load)
    {
        int per_load = m_dtm_node->get_node_delay(m_standard, strength, tis_node_enum(102));
        if (per_load == DTM_ILLEGAL_DELAY)
        {
            tis_debug_printf("The IO standard %s does not have output load delay adjustment support.",
                             dstr_is_valid_dev_io_standard_enum(m_standard) ? dstr_get_user_string(m_standard)
                                                                            : standard_name(m_standard).c_str());
            // Zero makes the adjustment vanish; without this line the DTM_ILLEGAL_DELAY marker
            // itself would be multiplied by the load difference.
            per_load = 0;
        }
        load_adjustment = static_cast<long long>(per_load) *
                          (static_cast<long long>(m_report_output_load) - m_measured_output_load);
    }

    // A path without a register in the I/O gets an extra offset from the node, except on families
    // 14 and 53, where the value is not even looked up. On the other families a missing value is
    // an assertion failure, not a zero.
    int offset_due_to_comb_path = 0;
    if (!m_is_reg_used_in_io_decoder_out_path && !is_family(family, {14, 53}))
    {
        offset_due_to_comb_path = m_dtm_node->get_node_delay(tis_dtm_enum(235), tis_node_enum(140));
        TIS_ASSERT(offset_due_to_comb_path != DTM_ILLEGAL_DELAY);
    }

    // A pin delay not yet known adds nothing.
    const long long pin_delay = m_pin_delay == DTM_ILLEGAL_DELAY ? 0 : m_pin_delay;
    // The data delay has two sources. Without annotations it is the sum of the table delay, load
    // adjustment, offset and pin delay: 1500 + 120 + 0 + 30 gives 1650. With both annotations the
    // simulated value takes the place of the table delay and the load adjustment, and only the
    // offset and a reduced pin delay are added.
    long long data_delay = 0;
    if (m_aiot_trise == DTM_ILLEGAL_DELAY || m_aiot_tfall == DTM_ILLEGAL_DELAY)
    {
        data_delay = offset_due_to_comb_path + load_adjustment + buffer_output_delay + pin_delay;
    }
    else
    {
        // The input transition chooses the annotation: 61 takes the rise value, 60 the fall value,
        // and the unconditioned case the worse of the two for the timing model. Another value is
        // an internal error.
        int annotated_delay = DTM_ILLEGAL_DELAY;
        if (input_transition == 61)
            annotated_delay = m_aiot_trise;
        else if (input_transition == 60)
            annotated_delay = m_aiot_tfall;
        else if (input_transition == DTM_NODE_NONE)
            annotated_delay = model_worst(m_aiot_trise, m_aiot_tfall);
        else
            TIS_INTERNAL_ERROR("Unknown delay annotation parameters");
        TIS_ASSERT(annotated_delay != DTM_ILLEGAL_DELAY);
        // A pin delay other than zero is reduced by 61 before it is added to an annotated delay;
        // zero adds nothing at all. An annotation of 1600 with a pin delay of 200 and no offset
        // gives 1600 + 139 = 1739.
        data_delay = static_cast<long long>(annotated_delay) + offset_due_to_comb_path +
                     (pin_delay != 0 ? pin_delay - 61 : 0);
    }
    const int delay = tis_hulm_delay(data_delay);
    // Both buffer outputs get the same delay. Neither arc may be left out, because
    // adjust_for_output_delay_chains reads both back and treats a missing one as an internal
    // error.
    replace_p2p_delay(delay, DB_BUFFER_IN, DB_BUFFER_OUT, input_transition, output_transition);
    replace_p2p_delay(delay, DB_BUFFER_IN, DB_BUFFER_OUTN, input_transition, output_transition);

    // Output-enable arcs are written only when the port is in use. The family decides the method:
    // one reads enable and disable delays from the node, the other uses the four simulated values.
    // A family in neither group is an internal error, which obuf_values_present rules out in
    // advance for scripted set-ups.
    if (m_oe_connected)
    {
        if (is_family(family, {14, 53, 61}))
            hulm_style_annotate_oe_path_delay(input_transition, output_transition, tis_hulm_delay(load_adjustment));
        else if (is_family(family, {15, 17, 47}))
            larkspur_style_annotate_oe_path_delay(input_transition, output_transition);
        else
        {
            const std::string text = std::string("Unsupported family: ") +
                                     (dstr_is_valid_dev_family_enum(family) ? dstr_get_debug_string(family) : "");
            TIS_INTERNAL_ERROR(text.c_str());
        }
    }
    // Chain delays are added on top of the arcs just replaced. Run a second time without rewriting
    // the arcs, this step would add the chain delays twice.
    adjust_for_output_delay_chains();
    adjust_output_rates();
}

// Folds the enable and disable delays into one arc and keeps their difference beside it. The arc
// carries the larger delay, or the smaller in the DTM_MT_MIN model, and the excess goes to node
// value 106 or 107. For an enable delay of 900 and a disable delay of 700 the arc starts from 900,
// value 106 is 200 and value 107 is 0.
void TIS_HULM_IO_OBUF_UTIL::hulm_style_annotate_oe_path_delay(DTM_NODE_ENUM input_transition,
                                                              DTM_NODE_ENUM output_transition, int load_adjustment)
{
    const DTM_NODE_ENUM strength = static_cast<DTM_NODE_ENUM>(m_dtm_oct_or_drive_strength);
    int buffer_output_enable_delay =
        m_dtm_node->get_node_delay(m_standard, strength, tis_node_enum(32), input_transition, output_transition);
    int buffer_output_disable_delay =
        m_dtm_node->get_node_delay(m_standard, strength, tis_node_enum(33), input_transition, output_transition);
    // If either delay is missing, both are read again from the fall-back entry. The two are
    // compared and subtracted below, so they must come from the same standard and strength.
    if (buffer_output_enable_delay == DTM_ILLEGAL_DELAY || buffer_output_disable_delay == DTM_ILLEGAL_DELAY)
    {
        trace_unsupported_standard();
        buffer_output_enable_delay = m_dtm_node->get_node_delay(FALLBACK_STANDARD, DEFAULT_STRENGTH, tis_node_enum(32),
                                                                input_transition, output_transition);
        buffer_output_disable_delay = m_dtm_node->get_node_delay(FALLBACK_STANDARD, DEFAULT_STRENGTH,
                                                                 tis_node_enum(33), input_transition, output_transition);
    }
    TIS_ASSERT(buffer_output_enable_delay != DTM_ILLEGAL_DELAY && buffer_output_disable_delay != DTM_ILLEGAL_DELAY);

    int offset_due_to_comb_path_oe = 0;
    // The output-enable path has its own register flag and its own offset key, apart from those of
    // the data path, but the same two families go without the offset.
    if (!m_is_reg_used_in_io_decoder_oe_path && !is_family(tis_hulm_current_family(), {14, 53}))
    {
        offset_due_to_comb_path_oe = m_dtm_node->get_node_delay(tis_dtm_enum(239), tis_node_enum(140));
        TIS_ASSERT(offset_due_to_comb_path_oe != DTM_ILLEGAL_DELAY);
    }
    const int e = buffer_output_enable_delay;
    const int x = buffer_output_disable_delay;
    // The choice follows the node's model id, unlike model_worst, which asks the manager for its
    // timing model.
    const int p = m_dtm_node->get_id() == DTM_MT_MIN ? std::min(e, x) : std::max(e, x);
    const long long pin_delay = m_pin_delay == DTM_ILLEGAL_DELAY ? 0 : m_pin_delay;
    // The load adjustment comes from calc_util already worked out, so the data arc and this arc
    // shift by the same amount when the load changes. A pin delay not yet known counts as zero.
    const int delay = tis_hulm_delay(static_cast<long long>(load_adjustment) + offset_due_to_comb_path_oe + p + pin_delay);
    replace_p2p_delay(delay, DB_OUTPUT_ENABLE, DB_BUFFER_OUT, input_transition, output_transition);
    replace_p2p_delay(delay, DB_OUTPUT_ENABLE, DB_BUFFER_OUTN, input_transition, output_transition);
    // At most one of the two values is above zero: 106 holds how much longer enabling takes, 107
    // how much longer disabling takes. Equal delays write zero to both. Both are written every
    // time, so no value from an earlier computation stays behind.
    tis_hulm_write_node_value(m_dtm_node, e > x ? tis_hulm_delay(static_cast<long long>(e) - x) : 0, tis_dtm_enum(106),
                              input_transition, output_transition);
    tis_hulm_write_node_value(m_dtm_node, x >= e ? tis_hulm_delay(static_cast<long long>(x) - e) : 0,
                              tis_dtm_enum(107), input_transition, output_transition);
}

// Takes the output-enable delay from the simulated values instead of the node's tables. Neither
// the load adjustment nor the pin delay is added; the pin delay only decides whether 61 is taken
// off.
void TIS_HULM_IO_OBUF_UTIL::larkspur_style_annotate_oe_path_delay(DTM_NODE_ENUM input_transition,
                                                                  DTM_NODE_ENUM output_transition)
{
    // This delay stands if even one of the four simulated values is missing; the values are used
    // only as a full set, and the transition pair is then not examined.
    int p = 1000000;
    if (m_aiot_tzh != DTM_ILLEGAL_DELAY && m_aiot_tzl != DTM_ILLEGAL_DELAY && m_aiot_thz != DTM_ILLEGAL_DELAY &&
        m_aiot_tlz != DTM_ILLEGAL_DELAY)
    {
        // Each pair of input and output transitions has its own value: an input of 61 selects the
        // two disable values, an input of 60 the two enable values, and the output picks between
        // them. The pair 0, 0 takes the worse of the enable values only. Other pairs are an
        // internal error.
        const int in = input_transition;
        const int out = output_transition;
        if (in == 61 && out == 61)
            p = m_aiot_tlz;
        else if (in == 61 && out == 60)
            p = m_aiot_thz;
        else if (in == 60 && out == 61)
            p = m_aiot_tzh;
        else if (in == 60 && out == 60)
            p = m_aiot_tzl;
        else if (in == 0 && out == 0)
            p = model_worst(m_aiot_tzh, m_aiot_tzl);
        else
            TIS_INTERNAL_ERROR("Unknown delay annotation parameters");
    }
    // With a pin delay of exactly zero, 61 is taken off, but only where the result stays at or
    // above zero: 500 becomes 439, while 60 stays 60. An unset pin delay is not zero and takes
    // nothing off.
    const int k = m_pin_delay == 0 && p >= 61 ? -61 : 0;
    int offset_due_to_comb_path_oe = 0;
    if (!m_is_reg_used_in_io_decoder_oe_path)
    {
        offset_due_to_comb_path_oe = m_dtm_node->get_node_delay(tis_dtm_enum(239), tis_node_enum(140));
        TIS_ASSERT(offset_due_to_comb_path_oe != DTM_ILLEGAL_DELAY);
    }
    const int delay = tis_hulm_delay(static_cast<long long>(k) + offset_due_to_comb_path_oe + p);
    replace_p2p_delay(delay, DB_OUTPUT_ENABLE, DB_BUFFER_OUT, input_transition, output_transition);
    replace_p2p_delay(delay, DB_OUTPUT_ENABLE, DB_BUFFER_OUTN, input_transition, output_transition);
}

// Reads the arcs for the current transition pair, adds the delay of the chain setting in use and
// writes them back. It depends on m_rise_or_fall_input and m_rise_or_fall_output, which calc_util
// sets first, and on the arcs calc_util has just written.
void TIS_HULM_IO_OBUF_UTIL::adjust_for_output_delay_chains()
{
    const DTM_NODE_ENUM in = m_rise_or_fall_input;
    const DTM_NODE_ENUM out = m_rise_or_fall_output;
    auto chain_delay = [&](int chain, int kind, const char* name) {
        const int setting = get_delay_chain_setting(static_cast<CGA_UINT_DATA_ENUM>(chain));
        // A negative setting means the chain is not in use and adds nothing. For a setting of zero
        // or more the node must hold a delay; a missing one is an internal error and not a silent
        // zero.
        if (setting < 0)
            return 0;
        const int delay = m_dtm_node->get_node_delay(tis_dtm_enum(kind), DTM_NODE::get_dtm_enum_for_index(setting), in, out);
        if (delay == DTM_ILLEGAL_DELAY)
        {
            const std::string text =
                std::string("Invalid delay chain. Chain: ") + name + "\tSetting: " + std::to_string(setting);
            TIS_INTERNAL_ERROR(text.c_str());
        }
        return delay;
    };
    const int tco_delay_chain_delay = chain_delay(14, 275, "TCO");
    // The second chain is looked up only with the output enable in use; otherwise a setting
    // without a delay in the node would raise an error for an arc that does not exist.
    const int tcoe_delay_chain_delay = m_oe_connected ? chain_delay(16, 279, "TCOE") : 0;

    const int buffer_in_to_out_delay = m_dtm_node->get_p2p_node_delay(DB_BUFFER_IN, DB_BUFFER_OUT, DTM_NONE, in, out);
    const int buffer_in_to_outn_delay = m_dtm_node->get_p2p_node_delay(DB_BUFFER_IN, DB_BUFFER_OUTN, DTM_NONE, in, out);
    // The addition runs in 64 bits, so that two large int delays cannot overflow before
    // tis_hulm_delay brings the result back to int.
    auto sum = [](int a, int b) { return tis_hulm_delay(static_cast<long long>(a) + b); };
    // The write is part of the condition: it runs only when the arc that was read is valid, and a
    // failed write is reported in the same way. Moved into an assertion that can be compiled out,
    // the update would be lost.
    if (!(buffer_in_to_out_delay != DTM_ILLEGAL_DELAY &&
          m_dtm_node->set_p2p_node_delay(sum(buffer_in_to_out_delay, tco_delay_chain_delay), DB_BUFFER_IN,
                                         DB_BUFFER_OUT, in, out)))
        TIS_INTERNAL_ERROR("buffer_in_to_out_delay != DTM_ILLEGAL_DELAY && m_dtm_node->set_p2p_node_delay(buffer_in_to_out_delay+tco_delay_chain_delay, DB_BUFFER_IN, DB_BUFFER_OUT, m_rise_or_fall_input, m_rise_or_fall_output) == true");
    if (!(buffer_in_to_outn_delay != DTM_ILLEGAL_DELAY &&
          m_dtm_node->set_p2p_node_delay(sum(buffer_in_to_outn_delay, tco_delay_chain_delay), DB_BUFFER_IN,
                                         DB_BUFFER_OUTN, in, out)))
        TIS_INTERNAL_ERROR("buffer_in_to_outn_delay != DTM_ILLEGAL_DELAY && m_dtm_node->set_p2p_node_delay(buffer_in_to_outn_delay+tco_delay_chain_delay, DB_BUFFER_IN, DB_BUFFER_OUTN, m_rise_or_fall_input, m_rise_or_fall_output) == true");
    if (!m_oe_connected)
        return;
    const int buffer_oe_to_out_delay = m_dtm_node->get_p2p_node_delay(DB_OUTPUT_ENABLE, DB_BUFFER_OUT, DTM_NONE, in, out);
    const int buffer_oe_to_outn_delay =
        m_dtm_node->get_p2p_node_delay(DB_OUTPUT_ENABLE, DB_BUFFER_OUTN, DTM_NONE, in, out);
    if (!(buffer_oe_to_out_delay != DTM_ILLEGAL_DELAY &&
          m_dtm_node->set_p2p_node_delay(sum(buffer_oe_to_out_delay, tcoe_delay_chain_delay), DB_OUTPUT_ENABLE,
                                         DB_BUFFER_OUT, in, out)))
        TIS_INTERNAL_ERROR("buffer_oe_to_out_delay != DTM_ILLEGAL_DELAY && m_dtm_node->set_p2p_node_delay(buffer_oe_to_out_delay+tcoe_delay_chain_delay, DB_OUTPUT_ENABLE, DB_BUFFER_OUT, m_rise_or_fall_input, m_rise_or_fall_output) == true");
    if (!(buffer_oe_to_outn_delay != DTM_ILLEGAL_DELAY &&
          m_dtm_node->set_p2p_node_delay(sum(buffer_oe_to_outn_delay, tcoe_delay_chain_delay), DB_OUTPUT_ENABLE,
                                         DB_BUFFER_OUTN, in, out)))
        TIS_INTERNAL_ERROR("buffer_oe_to_outn_delay != DTM_ILLEGAL_DELAY && m_dtm_node->set_p2p_node_delay(buffer_oe_to_outn_delay+tcoe_delay_chain_delay, DB_OUTPUT_ENABLE, DB_BUFFER_OUTN, m_rise_or_fall_input, m_rise_or_fall_output) == true");
}

// Writes the output rate to node value 23, raised for loads above a threshold. With a rate of
// 4000, a threshold of 10, a slope of 30 and a load of 15 the result is 4000 + 5 * 30 = 4150. At
// or below the threshold the rate stays as read.
void TIS_HULM_IO_OBUF_UTIL::adjust_output_rates()
{
    // The setting is read on the first call and kept for the life of the process, so a later
    // change has no effect.
    static const bool ignore_iorate = cfg_is_on_once("TIS_IGNORE_IORATE", false);
    long long rate = 0;
    if (ignore_iorate)
    {
        tis_debug_printf("IO RATE (output rate) is ignored");
    }
    else
    {
        DTM_NODE_ENUM strength = static_cast<DTM_NODE_ENUM>(m_dtm_oct_or_drive_strength);
        if (strength == DEFAULT_STRENGTH)
            strength = DEFAULT_RATE_STRENGTH;
        auto trace = [&](const char* what) {
            tis_debug_printf("ERROR!\nTIS_HULM_IO_OBUF_UTIL::adjust_output_rates(): %s\nstandard=%s\ndrive_strength=%s\n"
                             "mode=%s\n",
                             what, standard_name(m_standard).c_str(),
                             DBS_TRANSLATOR::get_debug_string_name(strength).c_str(),
                             DBS_TRANSLATOR::get_debug_string_name(m_dtm_io_type).c_str());
        };
        // Rate, threshold and slope are looked up and fall back one by one, so the result may mix
        // values of the set standard with fall-back ones. A missing threshold falls back without a
        // trace message.
        int output_rate = m_dtm_node->get_node_delay(m_standard, strength, tis_node_enum(86));
        if (output_rate == DTM_ILLEGAL_DELAY)
        {
            trace("Output rate is not supported in tNodes for IO standard!");
            output_rate = m_dtm_node->get_node_delay(FALLBACK_STANDARD, DEFAULT_RATE_STRENGTH, tis_node_enum(86));
        }
        int threshold = m_dtm_node->get_node_delay(m_standard, strength, tis_node_enum(141), tis_node_enum(37));
        if (threshold == DTM_ILLEGAL_DELAY)
            threshold = m_dtm_node->get_node_delay(FALLBACK_STANDARD, DEFAULT_RATE_STRENGTH, tis_node_enum(141),
                                                   tis_node_enum(37));
        int slope = m_dtm_node->get_node_delay(m_standard, strength, tis_node_enum(141), tis_node_enum(142));
        if (slope == DTM_ILLEGAL_DELAY)
        {
            trace("Rate derating is not supported in tNodes for IO standard!");
            slope = m_dtm_node->get_node_delay(FALLBACK_STANDARD, DEFAULT_RATE_STRENGTH, tis_node_enum(141),
                                               tis_node_enum(142));
        }
        // With no rate even for the fall-back standard, node value 23 is left untouched. This
        // differs from the ignored case, which writes zero.
        if (output_rate == DTM_ILLEGAL_DELAY)
            return;
        rate = output_rate;
        // Without a threshold or a slope the rate is not derated.
        if (threshold != DTM_ILLEGAL_DELAY && slope != DTM_ILLEGAL_DELAY &&
            threshold < m_report_output_load_for_fmax_derating)
            rate += (static_cast<long long>(m_report_output_load_for_fmax_derating) - threshold) * slope;
    }
    tis_hulm_write_node_value(m_dtm_node, tis_hulm_delay(rate), tis_dtm_enum(23));
}

// Simulates the buffer and stores the results as annotations for calc_util, so it has to run
// before calc_util, and m_oe_connected has to be set before it. The simulator gives seconds, and
// the fields hold picoseconds.
void TIS_HULM_IO_OBUF_UTIL::conduct_aiot_simulations(CDB_ATOM_NODE* obuf_node)
{
    TIS_ASSERT(obuf_node != NULL);
    const DEV_FAMILY_ENUM family = tis_hulm_current_family();
    TIS_IO_SIMULATION simulation(m_manager);
    TIS_IO_SIMULATION_RESULTS sim{simulation.m_sin_manager, simulation.m_sin_manager->simulate_output(obuf_node)};
    SIN_SIMULATION_RESULTS* sim_results = sim.m_results;
    // No result is not an error here: illegal annotations send calc_util back to the node's
    // tables. The output-enable values are reset only with the port in use, since nothing in the
    // computation reads them otherwise.
    if (sim_results == nullptr)
    {
        m_aiot_trise = DTM_ILLEGAL_DELAY;
        m_aiot_tfall = DTM_ILLEGAL_DELAY;
        if (m_oe_connected)
        {
            m_aiot_tzh = DTM_ILLEGAL_DELAY;
            m_aiot_tzl = DTM_ILLEGAL_DELAY;
            m_aiot_thz = DTM_ILLEGAL_DELAY;
            m_aiot_tlz = DTM_ILLEGAL_DELAY;
        }
        return;
    }
    TIS_ASSERT(sim_results->get_simulation_success());
    // The endpoint decides which set of results is read: values 2 and 3 when it is 487, values 0
    // and 1 otherwise. The output enable below makes the same choice.
    const bool endpoint = SIN_VALUE_UTILS::get_output_io_timing_endpoint(obuf_node) == 487;
    m_aiot_trise = tis_hulm_ps_from_seconds(sim_results->get_value(endpoint ? 2 : 0));
    m_aiot_tfall = tis_hulm_ps_from_seconds(sim_results->get_value(endpoint ? 3 : 1));
    // Only these three families read the four output-enable values, so the second simulation is
    // not run for the others. Unlike the first one, it must give a result.
    if (m_oe_connected && is_family(family, {15, 17, 47}))
    {
        TIS_IO_SIMULATION_RESULTS oe{simulation.m_sin_manager, simulation.m_sin_manager->simulate_output_enable(obuf_node)};
        SIN_SIMULATION_RESULTS* oe_results = oe.m_results;
        TIS_ASSERT(oe_results != NULL);
        // The four values lie next to each other in the order tzh, tzl, thz, tlz: at 8 to 11 for
        // endpoint 487 and at 4 to 7 otherwise.
        const int first = endpoint ? 8 : 4;
        m_aiot_tzh = tis_hulm_ps_from_seconds(oe_results->get_value(first));
        m_aiot_tzl = tis_hulm_ps_from_seconds(oe_results->get_value(first + 1));
        m_aiot_thz = tis_hulm_ps_from_seconds(oe_results->get_value(first + 2));
        m_aiot_tlz = tis_hulm_ps_from_seconds(oe_results->get_value(first + 3));
    }
}

namespace
{
// Whether the util's node holds every value the computation reads, for all transition pairs: the
// buffer's output delay and, with the output enable in use, its enable and disable delays (each for
// the standard and strength set, or else for the fall-back ones) on the families that read them,
// and the combinational offsets the family adds to either path.  The output enable is computed
// only on the families of the two groups below.  A scripted set-up may point the util at any
// model and any device; only the calculator's own nodes must hold them all.
bool obuf_values_present(const TIS_HULM_IO_OBUF_UTIL& util)
{
    // The node is used without a null check, so the caller must test it first, as the DONE branch
    // does.
    const DTM_NODE* node = util.get_dtm_timing_node();
    const DEV_FAMILY_ENUM family = tis_hulm_current_family();
    // Repeats the strength and standard choice of calc_util without changing the util, so that the
    // check asks for the same keys the computation will use. A change to either place needs the
    // same change in the other.
    const DTM_ENUM set = static_cast<DTM_ENUM>(
        util.get_oct() == 1 ? DTM_NODE::get_current_strength_dtm_enum_from_dev_enum(util.get_drive_strength())
                            : DTM_NODE::get_oct_dtm_enum_from_dev_enum(util.get_oct()));
    const DTM_NODE_ENUM strength = set == DTM_NONE ? DEFAULT_STRENGTH : static_cast<DTM_NODE_ENUM>(set);
    const DEV_IO_STANDARD_ENUM standard = util.get_io_standard() == PCI_STANDARD ? PCI_X_STANDARD : util.get_io_standard();
    const bool hulm_oe = util.is_oe_port_connected() && is_family(family, {14, 53, 61});
    const bool larkspur_oe = util.is_oe_port_connected() && is_family(family, {15, 17, 47});
    // calc_util raises an internal error for an output enable on such a family, so the set-up is
    // refused here instead.
    if (util.is_oe_port_connected() && !hulm_oe && !larkspur_oe)
        return false;
    // True only if every listed kind is present for one standard and strength. Asking for 32 and
    // 33 together matters because the computation takes both from the same entry and never mixes a
    // set value with a fall-back one.
    const auto all_present = [node](DEV_IO_STANDARD_ENUM io, DTM_NODE_ENUM drive, std::initializer_list<int> kinds,
                                    DTM_NODE_ENUM in, DTM_NODE_ENUM out) {
        for (int kind : kinds)
            if (node->get_node_delay(io, drive, tis_node_enum(kind), in, out) == DTM_ILLEGAL_DELAY)
                return false;
        return true;
    };
    for (int i = 0; i < DTM_NODE::M_INPUT_OUTPUT_CONDITION_ARRAY_SIZE; ++i)
    {
        const DTM_NODE_ENUM in = DTM_NODE::m_input_condition[i];
        const DTM_NODE_ENUM out = DTM_NODE::m_output_condition[i];
        if (!all_present(standard, strength, {101}, in, out) &&
            !all_present(FALLBACK_STANDARD, DEFAULT_STRENGTH, {101}, in, out))
            return false;
        if (hulm_oe && !all_present(standard, strength, {32, 33}, in, out) &&
            !all_present(FALLBACK_STANDARD, DEFAULT_STRENGTH, {32, 33}, in, out))
            return false;
    }
    // Families 14 and 53 add no combinational offset. Of the hulm-style group only family 61 is
    // left to need the output-enable offset, while the larkspur-style families all need it. A path
    // with its register flag set needs none.
    const bool comb_family = !is_family(family, {14, 53});
    if (comb_family && !util.is_reg_used_in_io_decoder_out_path() &&
        node->get_node_delay(tis_dtm_enum(235), tis_node_enum(140)) == DTM_ILLEGAL_DELAY)
        return false;
    if (((hulm_oe && comb_family) || larkspur_oe) && !util.is_reg_used_in_io_decoder_oe_path() &&
        node->get_node_delay(tis_dtm_enum(239), tis_node_enum(140)) == DTM_ILLEGAL_DELAY)
        return false;
    return true;
}
}  // namespace

// Handles one scripted command per call and returns whether it was accepted. A typical order is
// PADTYPE, STANDARD, DRIVE_STRENGTH, then DONE, which runs the computation. DONE and
// OE_DELAY_VALID are looked at before the pad type check; the standard and the strength are
// refused until a PADTYPE has been accepted.
bool TIS_HULM_IO_OBUF_UTIL::push_string_set(DTM_TCL_REPORT* report, const std::vector<std::string*>* str_vector,
                                            DTM_NODE* node)
{
    tis_hulm_check_push_arguments(report, str_vector, node);
    const std::string* first = tis_hulm_word(*str_vector, 0);
    if (first == nullptr)
        return false;
    const std::string* second = tis_hulm_word(*str_vector, 1);
    if (*first == "DONE")
    {
        // Values are checked before anything is computed, because calc_util answers a missing
        // delay with an assertion, while a script should get a refusal it can recover from. The
        // null test must come first.
        if (m_dtm_node == nullptr || !obuf_values_present(*this))
            return tis_hulm_refuse(report, TIS_HULM_ACTION_REFUSED);
        // A scripted set-up has no pin delay of its own. Zero adds nothing to the data arcs, but
        // in the larkspur style it is also the case in which 61 is taken off.
        m_pin_delay = 0;
        TIS_COMMON_UTIL::calc_util_all_transitions(this);
        return true;
    }
    // A command that lacks its second word does not match and falls through to the refusals below:
    // the PADTYPE hint while no pad type is set, the "not supported" text after that.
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
        return take_pad_node(this, &m_dtm_io_type, report, node, *second);
    if (m_dtm_io_type == DTM_NODE_NONE)
        return tis_hulm_refuse(report, PADTYPE_FIRST);
    if (*first == "STANDARD" && second != nullptr)
    {
        // Zero is refused along with values outside the enum, and the member changes only after
        // both tests, so a mistyped name keeps the standard set before.
        const DEV_IO_STANDARD_ENUM standard = dstr_get_dev_io_standard_enum_by_string(second->c_str());
        if (standard == 0 || !dstr_is_valid_dev_io_standard_enum(standard))
            return tis_hulm_refuse(report, TIS_HULM_ACTION_REFUSED);
        m_standard = standard;
        return true;
    }
    if (*first == "DRIVE_STRENGTH" && second != nullptr)
    {
        // The strength takes effect only while m_oct is 1, since calc_util otherwise builds its
        // key from m_oct.
        const DEV_CURRENT_STRENGTH_ENUM strength = dstr_get_dev_current_strength_enum_by_string(second->c_str());
        if (strength == 0 || !dstr_is_valid_dev_current_strength_enum(strength))
            return tis_hulm_refuse(report, TIS_HULM_ACTION_REFUSED);
        m_drive_strength = strength;
        return true;
    }
    return tis_hulm_refuse(report, NOT_SUPPORTED_YET);
}

// Delays never set appear as the raw DTM_ILLEGAL_DELAY number. The standard and
// m_dtm_oct_or_drive_strength show what the last calc_util left behind, so PCI is listed as PCI-X
// after a computation.
void TIS_HULM_IO_OBUF_UTIL::dump_util(std::ostream& out)
{
    auto yes_no = [](bool value) { return value ? "TRUE\n" : "FALSE\n"; };
    out << "\n" << get_index() << " : TIS_HULM_IO_OBUF_UTIL\n";
    out << "\tm_drive_strength = " << strength_name(m_drive_strength) << "\n";
    out << "\tm_oct = " << oct_name(m_oct) << "\n";
    out << "\tm_dtm_oct_or_drive_strength = " << DBS_TRANSLATOR::get_debug_string_name(m_dtm_oct_or_drive_strength)
        << "\n";
    out << "\tm_standard = " << standard_name(m_standard) << "\n";
    out << "\tm_dtm_io_type = " << DBS_TRANSLATOR::get_debug_string_name(m_dtm_io_type) << "\n";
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
    dump_delay_chain_info(out);
}

// --- TIS_HULM_IO_IBUF_UTIL ---------------------------------------------------------------------

namespace
{
// The slew rate of the transition-time formula: a rate that is not a positive finite number
// counts as 1 V/ns.
float usable_slew_rate(float rate)
{
    // The rate is a divisor and goes under a square root, so zero, negative, infinite and NaN
    // values have to be replaced before the formula sees them.
    return std::isfinite(rate) && rate > 0.0f ? rate : 1.0f;
}

constexpr float ILLEGAL_FLOAT = static_cast<float>(DTM_ILLEGAL_FLOAT);

// The standard whose delays an input buffer reads: 3.3V PCI reads those of PCI-X.
DEV_IO_STANDARD_ENUM ibuf_lookup_standard(DEV_IO_STANDARD_ENUM standard)
{
    // Both calc_util and the DONE check go through this mapping, so the coefficients that are
    // checked are those of the standard that is computed.
    return standard == PCI_STANDARD ? PCI_X_STANDARD : standard;
}

// Whether the input buffer delay of the standard comes from its transition-time coefficients.
bool ibuf_uses_transition_time(DEV_IO_STANDARD_ENUM standard)
{
    static const bool use_transition_time = cfg_is_on_once("TIS_USE_INPUT_TRANSITION_TIME", true);
    // Standards below 2 are not passed to the simulator's query and count as not differential. On
    // families 14 and 53 they therefore use the coefficients, unless the setting turns these off.
    const bool differential = standard >= 2 && SIN_VALUE_UTILS::is_differential(standard);
    return is_family(tis_hulm_current_family(), {14, 53}) && use_transition_time && !differential;
}

// Whether the node holds the three transition-time coefficients of the standard for every
// transition that a computation of all transitions reads (the unconditioned one reads the
// rising and the falling pair).  A scripted set-up may point the util at a node without them.
bool ibuf_coefficients_present(const DTM_NODE* node, DEV_IO_STANDARD_ENUM standard)
{
    // The coefficients lie under three consecutive keys, 986 to 988, the same ones that
    // transition_time_delay reads and asserts on.
    const auto present = [node, standard](int in, int out) {
        for (int i = 0; i < 3; ++i)
            if (node->get_node_delay(standard, tis_node_enum(986 + i), tis_node_enum(219), tis_node_enum(in),
                                     tis_node_enum(out)) == DTM_ILLEGAL_DELAY)
                return false;
        return true;
    };
    for (int i = 0; i < DTM_NODE::M_INPUT_OUTPUT_CONDITION_ARRAY_SIZE; ++i)
    {
        const DTM_NODE_ENUM in = DTM_NODE::m_input_condition[i];
        const DTM_NODE_ENUM out = DTM_NODE::m_output_condition[i];
        // The unconditioned pair is never looked up by itself: calc_util works it out from the
        // pairs 61, 61 and 60, 60, so those are what must be present.
        const bool ok = in == DTM_NODE_NONE && out == DTM_NODE_NONE ? present(61, 61) && present(60, 60)
                                                                    : present(in, out);
        if (!ok)
            return false;
    }
    return true;
}
}  // namespace

TIS_HULM_IO_IBUF_UTIL::TIS_HULM_IO_IBUF_UTIL()
{
    initialize();
}

TIS_HULM_IO_IBUF_UTIL::TIS_HULM_IO_IBUF_UTIL(DTM_NODE* node, short index) : TIS_UTIL(node, index, nullptr, 0)
{
    initialize();
}

TIS_HULM_IO_IBUF_UTIL::~TIS_HULM_IO_IBUF_UTIL() = default;

void TIS_HULM_IO_IBUF_UTIL::initialize()
{
    m_rise_or_fall_input = tis_node_enum(406);
    m_rise_or_fall_output = tis_node_enum(406);
    m_standard = static_cast<DEV_IO_STANDARD_ENUM>(0);
    m_is_hssi_differential = false;
    m_dtm_io_type = DTM_NODE_NONE;
    // Unlike the output buffer, which counts an unset pin delay as zero, calc_util of this class
    // asserts on it, so a caller has to set it first.
    m_pin_delay = DTM_ILLEGAL_DELAY;
    m_rise_input_slew_rate = ILLEGAL_FLOAT;
    m_fall_input_slew_rate = ILLEGAL_FLOAT;
    m_input_rise_delay = DTM_ILLEGAL_DELAY;
    m_input_fall_delay = DTM_ILLEGAL_DELAY;
}

bool TIS_HULM_IO_IBUF_UTIL::util_equals(const TIS_UTIL* util) const
{
    TIS_ASSERT(util != 0);
    const auto* other = static_cast<const TIS_HULM_IO_IBUF_UTIL*>(util);
    return m_rise_input_slew_rate == other->m_rise_input_slew_rate &&
           m_fall_input_slew_rate == other->m_fall_input_slew_rate && m_dtm_io_type == other->m_dtm_io_type &&
           m_pin_delay == other->m_pin_delay && m_standard == other->m_standard;
}

// Computes A + B / sqrt(r) + C / r from the node's coefficients and the slew rate r in V/ns. With
// A = 500, B = 100, C = 40 and r = 4 this is 500 + 50 + 10 = 560; a slower edge with r = 1 gives
// 640. The coefficients must be present, since a missing one fails the assertion.
long long TIS_HULM_IO_IBUF_UTIL::transition_time_delay(DTM_NODE_ENUM input_transition,
                                                       DTM_NODE_ENUM output_transition, float slew_rate,
                                                       bool debug) const
{
    int coefficient[3];
    for (int i = 0; i < 3; ++i)
    {
        coefficient[i] = m_dtm_node->get_node_delay(m_standard, tis_node_enum(986 + i), tis_node_enum(219),
                                                    input_transition, output_transition);
        const int buffer_input_delay = coefficient[i];
        TIS_ASSERT(buffer_input_delay != DTM_ILLEGAL_DELAY);
    }
    const float r = usable_slew_rate(slew_rate);
    if (debug)
        tis_debug_printf("INPUT SLEW RATE: %f V/ns A=%i, B=%i, C=%i", static_cast<double>(r), coefficient[0],
                         coefficient[1], coefficient[2]);
    const float delay = static_cast<float>(coefficient[1]) / std::sqrt(r) + static_cast<float>(coefficient[0]) +
                        static_cast<float>(coefficient[2]) / r;
    // Written as a negated range test so that NaN is caught too. Converting a float outside the
    // target's range to an integer is undefined, so the test has to precede the cast, which drops
    // the fraction.
    if (!(delay > -2147483648.0f && delay < 2147483648.0f))
        return DTM_ILLEGAL_DELAY;
    return static_cast<long long>(delay);
}

// Takes the buffer delay from one of three sources: the slew-rate formula, the node's table, or
// the simulated rise and fall delays. It then adds the pin delay, writes the arc and sets the
// input rate. Family, standard and m_is_hssi_differential decide the source, so they must be
// settled before the call.
void TIS_HULM_IO_IBUF_UTIL::calc_util(DTM_NODE_ENUM input_transition, DTM_NODE_ENUM output_transition)
{
    m_rise_or_fall_input = input_transition;
    m_rise_or_fall_output = output_transition;
    TIS_ASSERT(m_dtm_node != 0);
    if (m_standard == PCI_STANDARD)
    {
        m_standard = ibuf_lookup_standard(m_standard);
        tis_debug_printf("WARNING: 3.3V PCI (enum DEV_IO_STANDARD_PCI) is not supported for hulm anymore!");
    }
    static const bool debug = cfg_is_on_once("TIS_DEBUG_INPUT_TRANSITION_TIME", false);

    if (debug && m_standard >= 2)
    {
        tis_debug_printf("The following debug messages are for INPUT TRANSITION TIME dependent INPUT BUFFER delays!!!");
        if (SIN_VALUE_UTILS::is_true_differential(m_standard))
            tis_debug_printf("This is a TRUE DIFFERENTIAL IO standard");
        else if (SIN_VALUE_UTILS::is_differential(m_standard))
            tis_debug_printf("This is a DIFFERENTIAL IO standard");
        else
            tis_debug_printf("This is a SINGLE_ENDED IO standard");
        tis_debug_printf("IO Standard: %s", standard_name(m_standard).c_str());
    }

    const bool transition_time_family = is_family(tis_hulm_current_family(), {14, 53});
    long long delay = DTM_ILLEGAL_DELAY;
    if (ibuf_uses_transition_time(m_standard))
    {
        // Without a transition the delay is the larger of the rise and fall results, each with its
        // own slew rate: 560 and 640 give 640. The larger one is taken whatever the timing model,
        // unlike in the output buffer.
        if (input_transition == DTM_NODE_NONE && output_transition == DTM_NODE_NONE)
        {
            const long long d_rise =
                transition_time_delay(tis_node_enum(61), tis_node_enum(61), m_rise_input_slew_rate, false);
            const long long d_fall =
                transition_time_delay(tis_node_enum(60), tis_node_enum(60), m_fall_input_slew_rate, false);
            delay = std::max(d_rise, d_fall);
        }
        else
        {
            // The edge at the output selects the slew rate: an output of 61 with an input of 61 or
            // 60 uses the rise rate, and an output of 60 uses the fall rate.
            const bool rising = output_transition == 61 && (input_transition == 61 || input_transition == 60);
            delay = transition_time_delay(input_transition, output_transition,
                                          rising ? m_rise_input_slew_rate : m_fall_input_slew_rate, debug);
        }
        // The table delay is read here only to print the comparison; it does not change the
        // result.
        if (debug)
        {
            const int old_delay =
                m_dtm_node->get_node_delay(m_standard, tis_node_enum(234), tis_node_enum(100), input_transition,
                                           output_transition);
            tis_debug_printf("INPUT TRANSITION TIME DEPENDENT INPUT BUFFER DELAY: %i ps", tis_hulm_delay(delay));
            tis_debug_printf("OLD INPUT BUFFER DELAY: %i ps", old_delay);
            tis_debug_printf("CHANGE IN INPUT BUFFER DELAY (ITT DEPENDENT - OLD): %i ps", tis_hulm_delay(delay - old_delay));
        }
    }
    else if (transition_time_family || m_is_hssi_differential)
    {
        // Families 14 and 53 come here for differential standards or when the formula is turned
        // off, other families only with m_is_hssi_differential set. A standard the node does not
        // know is replaced by the fall-back standard for this lookup.
        delay = m_dtm_node->get_node_delay(m_standard, tis_node_enum(234), tis_node_enum(100), input_transition,
                                           output_transition);
        if (delay == DTM_ILLEGAL_DELAY)
        {
            tis_debug_printf("TIS_HULM_IO_IBUF_UTIL::calc_util(): IO standard not supported in tnode!\nstandard=%s\n",
                             standard_name(m_standard).c_str());
            delay = m_dtm_node->get_node_delay(FALLBACK_STANDARD, tis_node_enum(234), tis_node_enum(100),
                                               input_transition, output_transition);
        }
    }
    else
    {
        // On the remaining families get_input_timing_results must have run before. Only the output
        // transition matters here: 61 takes the rise delay, 60 the fall delay, and no transition
        // the larger of the two.
        TIS_ASSERT(m_input_rise_delay != DTM_ILLEGAL_DELAY && m_input_fall_delay != DTM_ILLEGAL_DELAY);
        if (output_transition == DTM_NODE_NONE)
            delay = std::max(m_input_rise_delay, m_input_fall_delay);
        else if (output_transition == 61)
            delay = m_input_rise_delay;
        else if (output_transition == 60)
            delay = m_input_fall_delay;
        else
            TIS_INTERNAL_ERROR("Unknown");
    }
    TIS_ASSERT(m_pin_delay != DTM_ILLEGAL_DELAY);
    // A buffer delay below zero counts as zero, so the arc never drops below the pin delay: a pin
    // delay of 40 with a computed -25 gives 40.
    m_dtm_node->add_p2p_node_delay(tis_hulm_delay(m_pin_delay + std::max(delay, 0LL)), tis_in(10), tis_out(114), DTM_NONE,
                                   input_transition, output_transition);
    adjust_input_rates();
}

// Writes the input rate to node value 22. It depends on the standard alone, with no strength and
// no adjustment for load; when rates are ignored, zero is written.
void TIS_HULM_IO_IBUF_UTIL::adjust_input_rates()
{
    static const bool ignore_iorate = cfg_is_on_once("TIS_IGNORE_IORATE", false);
    int rate = 0;
    if (ignore_iorate)
    {
        tis_debug_printf("IO RATE (intput rate) is ignored");
    }
    else
    {
        rate = m_dtm_node->get_node_delay(m_standard, tis_node_enum(241), tis_node_enum(86));
        if (rate == DTM_ILLEGAL_DELAY)
        {
            tis_debug_printf("ERROR!\nTIS_HULM_IO_IBUF_UTIL::adjust_input_rates(): Input rate is not supported in "
                             "tNodes for IO standard!\nstandard=%s\nmode=%s\n",
                             standard_name(m_standard).c_str(),
                             DBS_TRANSLATOR::get_debug_string_name(m_dtm_io_type).c_str());
            rate = m_dtm_node->get_node_delay(FALLBACK_STANDARD, tis_node_enum(241), tis_node_enum(86));
        }
    }
    tis_hulm_write_node_value(m_dtm_node, rate, tis_dtm_enum(22));
}

// Fills the rise and fall delays that calc_util needs on families other than 14 and 53, so it has
// to run first there. The results are read as integers without the conversion from seconds used
// for the output buffer, and a missing result is an assertion failure because these families have
// no table to fall back on.
void TIS_HULM_IO_IBUF_UTIL::get_input_timing_results(CDB_ATOM_NODE* ibuf_atom)
{
    TIS_ASSERT(ibuf_atom != NULL);
    TIS_IO_SIMULATION simulation(m_manager);
    TIS_IO_SIMULATION_RESULTS input{simulation.m_sin_manager, simulation.m_sin_manager->simulate_input(ibuf_atom)};
    SIN_SIMULATION_RESULTS* results = input.m_results;
    TIS_ASSERT(results != NULL);
    m_input_rise_delay = results->get_int_value(4);
    m_input_fall_delay = results->get_int_value(5);
}

// Follows the same protocol as the output buffer: PADTYPE, then STANDARD, then DONE. There is no
// strength or output enable here, so those commands end in a refusal.
bool TIS_HULM_IO_IBUF_UTIL::push_string_set(DTM_TCL_REPORT* report, const std::vector<std::string*>* str_vector,
                                            DTM_NODE* node)
{
    tis_hulm_check_push_arguments(report, str_vector, node);
    const std::string* first = tis_hulm_word(*str_vector, 0);
    if (first == nullptr)
        return false;
    const std::string* second = tis_hulm_word(*str_vector, 1);
    if (*first == "DONE")
    {
        // The simulated delays of the other families come only from the calculator; the
        // transition-time coefficients are those of a standard.
        const bool simulated = !is_family(tis_hulm_current_family(), {14, 53}) && !m_is_hssi_differential;
        const DEV_IO_STANDARD_ENUM standard = ibuf_lookup_standard(m_standard);
        // The null test comes first because the coefficient check uses the node. The other tests
        // match the assertions in calc_util, so an incomplete set-up is refused before it can
        // reach them.
        if (m_dtm_node == nullptr || m_standard == 0 ||
            (simulated && (m_input_rise_delay == DTM_ILLEGAL_DELAY || m_input_fall_delay == DTM_ILLEGAL_DELAY)) ||
            (ibuf_uses_transition_time(standard) && !ibuf_coefficients_present(m_dtm_node, standard)))
            return tis_hulm_refuse(report, TIS_HULM_ACTION_REFUSED);
        m_pin_delay = 0;
        // At 1 V/ns the formula reduces to A + B + C, so a scripted result is the plain sum of the
        // coefficients, with nothing added for the pin.
        m_rise_input_slew_rate = 1.0f;
        m_fall_input_slew_rate = 1.0f;
        TIS_COMMON_UTIL::calc_util_all_transitions(this);
        return true;
    }
    if (*first == "PADTYPE" && second != nullptr)
        return take_pad_node(this, &m_dtm_io_type, report, node, *second);
    if (m_dtm_io_type == DTM_NODE_NONE)
        return tis_hulm_refuse(report, PADTYPE_FIRST);
    if (*first == "STANDARD" && second != nullptr)
    {
        const DEV_IO_STANDARD_ENUM standard = dstr_get_dev_io_standard_enum_by_string(second->c_str());
        if (standard == 0 || !dstr_is_valid_dev_io_standard_enum(standard))
            return tis_hulm_refuse(report, TIS_HULM_ACTION_REFUSED);
        m_standard = standard;
        return true;
    }
    return tis_hulm_refuse(report, NOT_SUPPORTED_YET);
}

void TIS_HULM_IO_IBUF_UTIL::dump_util(std::ostream& out)
{
    out << "\n" << get_index() << " : TIS_HULM_IO_IBUF_UTIL\n";
    out << "\tm_standard = " << standard_name(m_standard) << "\n";
    out << "\tm_dtm_io_type = " << DBS_TRANSLATOR::get_debug_string_name(m_dtm_io_type) << "\n";
    out << "\tm_pin_delay = " << m_pin_delay << "\n";
}
