// The register util of group B: data-input arcs by source, packed and swapped inputs, the I/O
// registers' chain delays, the hold-time guard band and the LAB-clock lumping.
#include "tis_gorse_ff_util.h"

#include "cfg.h"
#include "dbs_translator.h"
#include "ombrel_internal_error.h"
#include "tis_common.h"
#include "tis_common_util.h"
#include "tis_gorse_le_timing.h"
#include "tis_gorse_le_words.h"
#include "tis_util_bodies.h"

namespace
{
// These numbers belong to different enumerations, chosen by the wrapper they are passed to: CLOCK,
// DATA_IN, SCLR and SDATA go through tis_in, REG_OUT through tis_out, FF through tis_buried, FF_TH
// through tis_dtm_enum, and the last two through tis_node_enum. A number means nothing without its
// wrapper.
constexpr int CLOCK = 7;
constexpr int DATA_IN = 20;
constexpr int SCLR = 30;
constexpr int SDATA = 32;
constexpr int REG_OUT = 10;
constexpr int FF = 28;
constexpr int FF_TH = 9;
constexpr int LE_FF_NODE = 97;
constexpr int LUT_FF_NODE = 158;

// The chain settings of the I/O registers: data enumerations of the CGA settings.
constexpr int T8_CHAIN = 150;
constexpr int DQS_CLOCK_CHAIN = 17;
constexpr int DATA_IN_CHAIN = 294;
constexpr int OUTPUT_CLOCK_CHAIN = 306;

// Keeps the settings above as plain integers and casts them where a chain is looked up.
CGA_UINT_DATA_ENUM chain(int setting)
{
    return static_cast<CGA_UINT_DATA_ENUM>(setting);
}

bool legal(int delay)
{
    return delay != DTM_ILLEGAL_DELAY;
}

// The I/O register node kind of an implementation; DTM_NODE_NONE for the LAB registers.
DTM_NODE_ENUM io_register_kind(TIS_GORSE_FF_PHYS_IMPL impl)
{
    switch (impl)
    {
    case TIS_GORSE_FF_PHYS_IO_IN:
        return tis_node_enum(165);
    case TIS_GORSE_FF_PHYS_IO_OUT:
        return tis_node_enum(166);
    case TIS_GORSE_FF_PHYS_IO_OE:
        return tis_node_enum(167);
    case TIS_GORSE_FF_PHYS_IO_RESYNC:
        return tis_node_enum(259);
    default:
        return DTM_NODE_NONE;
    }
}

const char* input_mode_text(TIS_GORSE_FF_INPUT_MODE mode)
{
    switch (mode)
    {
    case TIS_GORSE_FF_INPUT_COMBOUT:
        return "COMBOUT\n";
    case TIS_GORSE_FF_INPUT_SUMOUT:
        return "SUMOUT\n";
    case TIS_GORSE_FF_INPUT_REG_CASC_NO_LCB:
        return "REGISTER CASCADE NO LCB\n";
    case TIS_GORSE_FF_INPUT_REG_CASC_THRU_LCB:
        return "REGISTER CASCADE THRU LCB\n";
    case TIS_GORSE_FF_INPUT_LUTREG:
        return "LUTREG\n";
    case TIS_GORSE_FF_INPUT_PACKED_E0:
        return "REGISTER PACKED MODE THROUGH E0\n";
    case TIS_GORSE_FF_INPUT_PACKED_E1:
        return "REGISTER PACKED MODE THROUGH E1\n";
    case TIS_GORSE_FF_INPUT_PACKED_F0:
        return "REGISTER PACKED MODE THROUGH F0\n";
    case TIS_GORSE_FF_INPUT_PACKED_F1:
        return "REGISTER PACKED MODE THROUGH F1\n";
    default:
        return "Unknown input mode\n";
    }
}

const char* phys_impl_text(TIS_GORSE_FF_PHYS_IMPL impl)
{
    switch (impl)
    {
    case TIS_GORSE_FF_PHYS_LE_FF:
        return "LE_FF\n";
    case TIS_GORSE_FF_PHYS_LUT_FF:
        return "LUT_FF\n";
    case TIS_GORSE_FF_PHYS_IO_IN:
        return "IO INPUT REG\n";
    case TIS_GORSE_FF_PHYS_IO_OUT:
        return "IO OUTPUT REG\n";
    case TIS_GORSE_FF_PHYS_IO_OE:
        return "IO OUTPUT ENABLE REG\n";
    case TIS_GORSE_FF_PHYS_IO_RESYNC:
        return " IO RESYNC REG\n";
    default:
        return "Unknown input mode\n";
    }
}

// Pairs a word of the analyser with an enumeration value. push_string_set casts the number
// straight to the enumeration, so these tables must follow its numbering.
struct FF_WORD
{
    const char* word;
    int value;
};
constexpr FF_WORD PHYS_IMPL_WORDS[] = {{"LE_FF", 1},  {"LUT_FF", 2}, {"IO_IN", 3},
                                       {"IO_OUT", 4}, {"IO_OE", 5},  {"IO_RESYNC", 6}};
// The packed modes have no word here, so they cannot be chosen through push_string_set.
constexpr FF_WORD INPUT_MODE_WORDS[] = {
    {"COMBOUT", 1}, {"SUMOUT", 2}, {"REG_CASC_NO_LCB", 3}, {"REG_CASC_THRU_LCB", 4}, {"LUTREG", 5}};
}  // namespace

// --- Construction ------------------------------------------------------------------------------

TIS_GORSE_FF_UTIL::TIS_GORSE_FF_UTIL()
    : m_dtm_root_node(nullptr),
      m_input_mode(TIS_GORSE_FF_INPUT_NONE),
      m_phys_impl(TIS_GORSE_FF_PHYS_NONE),
      m_speed(tis_node_enum(161)),
      m_swap_lutreg_inputs(false),
      m_rise_or_fall_input(tis_node_enum(406)),
      m_rise_or_fall_output(tis_node_enum(406)),
      m_dtm_io_type(DTM_NODE_NONE),
      m_is_datain_driven_by_half_rate_ddio_out(false),
      m_tcl_flow(false),
      m_is_regout_driving_resync_ff_only(false)
{
}

TIS_GORSE_FF_UTIL::TIS_GORSE_FF_UTIL(DTM_NODE* node, short index) : TIS_GORSE_FF_UTIL()
{
    m_dtm_node = node;
    m_index = index;
}

TIS_UTIL_DESTRUCTOR(TIS_GORSE_FF_UTIL)

// --- Delays ------------------------------------------------------------------------------------

void TIS_GORSE_FF_UTIL::calc_util(DTM_NODE_ENUM input_transition, DTM_NODE_ENUM output_transition)
{
    // Stored first because the adjust methods take the transition pair from these members and not
    // from parameters.
    m_rise_or_fall_input = input_transition;
    m_rise_or_fall_output = output_transition;
    if (m_dtm_node == nullptr)
        return;
    // The adjustments read an arc and write it back changed, so they build on what the node holds
    // at that moment. A second run for the same transitions on the same node would add the I/O
    // chain values again and undo the LUT register's swap.
    switch (m_phys_impl)
    {
    case TIS_GORSE_FF_PHYS_LE_FF:
        adjust_le_ff();
        break;
    case TIS_GORSE_FF_PHYS_LUT_FF:
        if (m_swap_lutreg_inputs)
            swap_lutreg_inputs();
        break;
    case TIS_GORSE_FF_PHYS_IO_IN:
        adjust_io_input_ff();
        break;
    case TIS_GORSE_FF_PHYS_IO_OUT:
    case TIS_GORSE_FF_PHYS_IO_OE:
        adjust_io_output_ff();
        break;
    default:
        break;
    }
    const bool lab_register = m_phys_impl == TIS_GORSE_FF_PHYS_LE_FF || m_phys_impl == TIS_GORSE_FF_PHYS_LUT_FF;
    // A static local is set on the first call and then shared by all utils, so a later change of
    // the setting has no effect in the same process.
    static const bool minmax_clock_delays = cfg_is_on_once("tdb_enable_minmax_clock_delays", true);
    // The guard band is for the LAB registers and is left out once push_string_set has been used
    // on this util, since that sets m_tcl_flow.
    if (minmax_clock_delays && !m_tcl_flow && lab_register)
        apply_hold_guard_band();
    int offset = 0;
    // The lumping needs the switch, a LAB register and a root node, and it is the last operand
    // that fills in the offset. If no offset is found the registers stay as they are. It comes
    // last, so it works on delays already adjusted above.
    if (tis_get_load_switches().lump_labclk_delay_to_ff && lab_register && m_dtm_root_node != nullptr &&
        tis_gorse_lab_clock_offset(m_dtm_root_node, m_dtm_node, m_speed, m_rise_or_fall_input, &offset))
        tis_gorse_lump_lab_clock(m_dtm_node, offset, {FF, 160}, m_rise_or_fall_input, m_rise_or_fall_output);
}

// Copies the delay the model lists for the chosen data source onto the DATA_IN arc of the
// register. A mode without a source kind, or a kind without a value, leaves the arc alone, which
// is why has_arcs_to_compute asks nothing of this register type.
void TIS_GORSE_FF_UTIL::adjust_le_ff()
{
    int kind = 0;
    switch (m_input_mode)
    {
    // A LUTREG source shares the COMBOUT delay.
    case TIS_GORSE_FF_INPUT_COMBOUT:
    case TIS_GORSE_FF_INPUT_LUTREG:
        kind = 620;
        break;
    case TIS_GORSE_FF_INPUT_SUMOUT:
        kind = 621;
        break;
    case TIS_GORSE_FF_INPUT_REG_CASC_NO_LCB:
        kind = 618;
        break;
    case TIS_GORSE_FF_INPUT_REG_CASC_THRU_LCB:
        kind = 619;
        break;
    case TIS_GORSE_FF_INPUT_PACKED_E0:
    case TIS_GORSE_FF_INPUT_PACKED_E1:
    case TIS_GORSE_FF_INPUT_PACKED_F0:
    case TIS_GORSE_FF_INPUT_PACKED_F1:
        // Packed modes enter through SDATA rather than DATA_IN, so the DATA_IN arc is left as it
        // is and the method ends here.
        modify_sdata_delay();
        return;
    default:
        return;
    }
    const DTM_NODE_ENUM in = m_rise_or_fall_input;
    const DTM_NODE_ENUM out = m_rise_or_fall_output;
    const int delay = m_dtm_node->get_node_delay(tis_dtm_enum(kind), in, out);
    if (!legal(delay))
        return;
    // The value is set in place if possible. If that fails, it is added just where a legal DATA_IN
    // arc can be read for this transition pair, so a register without such an arc does not gain
    // one.
    if (!m_dtm_node->set_p2p_node_delay(delay, tis_in(DATA_IN), tis_buried(FF), in, out) &&
        legal(m_dtm_node->get_p2p_node_delay(tis_in(DATA_IN), tis_buried(FF), DTM_NONE, in, out)))
        m_dtm_node->add_p2p_node_delay(delay, tis_in(DATA_IN), tis_buried(FF), DTM_NONE, in, out);
}

void TIS_GORSE_FF_UTIL::modify_sdata_delay()
{
    // The tag below is computed from the mode's distance to PACKED_E0, so a mode outside the
    // packed range would select an unrelated tag.
    if (m_input_mode < TIS_GORSE_FF_INPUT_PACKED_E0 || m_input_mode > TIS_GORSE_FF_INPUT_PACKED_F1)
        TIS_INTERNAL_ERROR("Invalid source input mode for packed register");
    // PACKED_E0 itself gives tag 1010, and a mode two places above it gives 1012. The packed modes
    // must therefore stay consecutive in the enumeration and in the order of the tags.
    const DTM_ENUM tag = tis_dtm_enum(1010 + (m_input_mode - TIS_GORSE_FF_INPUT_PACKED_E0));
    const DTM_NODE_ENUM in = m_rise_or_fall_input;
    const DTM_NODE_ENUM out = m_rise_or_fall_output;
    // The packed mode's variant becomes the SDATA arc itself; without a variant the arc stays.
    const int delay = m_dtm_node->get_p2p_node_delay(tis_in(SDATA), tis_buried(FF), tag, in, out);
    if (legal(delay) && !m_dtm_node->set_p2p_node_delay(delay, tis_in(SDATA), tis_buried(FF), in, out))
        m_dtm_node->add_p2p_node_delay(delay, tis_in(SDATA), tis_buried(FF), DTM_NONE, in, out);
}

// Exchanges the delays of the DATA_IN and SCLR arcs: 80 and 120 become 120 and 80. Both arcs must
// exist.
void TIS_GORSE_FF_UTIL::swap_lutreg_inputs()
{
    const DTM_NODE_ENUM in = m_rise_or_fall_input;
    const DTM_NODE_ENUM out = m_rise_or_fall_output;
    const int din_delay = m_dtm_node->get_p2p_node_delay(tis_in(DATA_IN), tis_buried(FF), DTM_NONE, in, out);
    const int sclr_delay = m_dtm_node->get_p2p_node_delay(tis_in(SCLR), tis_buried(FF), DTM_NONE, in, out);
    TIS_ASSERT(din_delay != DTM_ILLEGAL_DELAY);
    TIS_ASSERT(sclr_delay != DTM_ILLEGAL_DELAY);
    // Both delays were read before this first write. Reading the second one after it would give
    // both arcs the same value.
    replace_p2p_delay(sclr_delay, tis_in(DATA_IN), tis_buried(FF), in, out);
    replace_p2p_delay(din_delay, tis_in(SCLR), tis_buried(FF), in, out);
}

// Adds the chain delays to the clock and data arcs and then picks the output variant. The CLOCK
// and DATA_IN arcs must exist; a missing chain value counts as 0 and so leaves its arc's delay
// unchanged.
void TIS_GORSE_FF_UTIL::adjust_io_input_ff()
{
    const DTM_NODE_ENUM in = m_rise_or_fall_input;
    const DTM_NODE_ENUM out = m_rise_or_fall_output;
    // The chain value of a setting; 0 without a setting the model can name, or without a value.
    auto chain_value = [&](int setting, int kind) {
        // The setting serves as an index into the values listed under the kind, so the model gives
        // a ready delay for each step and nothing is multiplied here.
        const DTM_ENUM index = DTM_NODE::get_dtm_enum_for_index(get_delay_chain_setting(chain(setting)));
        if (index == DTM_NONE)
            return 0;
        const int value = m_dtm_node->get_node_delay(tis_dtm_enum(kind), index, in, out);
        return legal(value) ? value : 0;
    };
    const int t8_0_delay = chain_value(T8_CHAIN, 832);
    const int p2p_delay = m_dtm_node->get_p2p_node_delay(tis_in(CLOCK), tis_buried(FF), DTM_NONE, in, out);
    TIS_ASSERT(p2p_delay != DTM_ILLEGAL_DELAY);
    tis_gorse_write_arc(m_dtm_node, tis_hulm_delay(static_cast<long long>(p2p_delay) + t8_0_delay), tis_in(CLOCK),
                        tis_buried(FF), in, out,
                        "m_dtm_node->add_p2p_node_delay(p2p_delay+t8_0_delay, ::DB_CLOCK, ::DB_FF, DTM_NONE, "
                        "m_rise_or_fall_input, m_rise_or_fall_output) == true");

    const int dqsclk_delay = chain_value(DQS_CLOCK_CHAIN, 285);
    // The clock arc is read again, after the T8 value has been written, so the two chains add up:
    // an arc of 500 with chain values of 30 and 20 ends at 550. Using the earlier p2p_delay would
    // lose the T8 part.
    const int dqsclk_p2p_delay = m_dtm_node->get_p2p_node_delay(tis_in(CLOCK), tis_buried(FF), DTM_NONE, in, out);
    TIS_ASSERT(dqsclk_p2p_delay != DTM_ILLEGAL_DELAY);
    tis_gorse_write_arc(m_dtm_node, tis_hulm_delay(static_cast<long long>(dqsclk_p2p_delay) + dqsclk_delay),
                        tis_in(CLOCK), tis_buried(FF), in, out,
                        "m_dtm_node->add_p2p_node_delay(dqsclk_p2p_delay+dqsclk_delay, ::DB_CLOCK, ::DB_FF, DTM_NONE, "
                        "m_rise_or_fall_input, m_rise_or_fall_output) == true");

    const int datain_delay = chain_value(DATA_IN_CHAIN, 277);
    const int datain_p2p_delay = m_dtm_node->get_p2p_node_delay(tis_in(DATA_IN), tis_buried(FF), DTM_NONE, in, out);
    TIS_ASSERT(datain_p2p_delay != DTM_ILLEGAL_DELAY);
    tis_gorse_write_arc(m_dtm_node, tis_hulm_delay(static_cast<long long>(datain_p2p_delay) + datain_delay),
                        tis_in(DATA_IN), tis_buried(FF), in, out,
                        "m_dtm_node->add_p2p_node_delay(datain_p2p_delay+datain_delay, ::DB_DATA_IN, ::DB_FF, DTM_NONE, "
                        "m_rise_or_fall_input, m_rise_or_fall_output) == true");

    // Two variants of the FF to REG_OUT arc exist under tags, and the flag selects which one
    // becomes the untagged arc. If the chosen variant is missing, the present arc stays.
    const DTM_ENUM regout_tag = tis_dtm_enum(m_is_regout_driving_resync_ff_only ? 958 : 957);
    const int regout_delay = m_dtm_node->get_p2p_node_delay(tis_buried(FF), tis_out(REG_OUT), regout_tag, in, out);
    if (legal(regout_delay))
        tis_gorse_write_arc(m_dtm_node, regout_delay, tis_buried(FF), tis_out(REG_OUT), in, out,
                            "m_dtm_node->add_p2p_node_delay(regout_delay, ::DB_FF, ::DB_REG_OUT, DTM_NONE, "
                            "m_rise_or_fall_input, m_rise_or_fall_output) == true");
}

// Makes two independent changes: the data arc may be replaced by its half-rate DDIO variant, and
// the clock arc may grow by the output clock chain. The data arc comes first because the clock
// part can return early.
void TIS_GORSE_FF_UTIL::adjust_io_output_ff()
{
    const DTM_NODE_ENUM in = m_rise_or_fall_input;
    const DTM_NODE_ENUM out = m_rise_or_fall_output;
    if (m_is_datain_driven_by_half_rate_ddio_out)
    {
        const int ddio_delay =
            m_dtm_node->get_p2p_node_delay(tis_in(DATA_IN), tis_buried(FF), tis_dtm_enum(958), in, out);
        // Here the variant is required: once the flag is set, the plain data arc would be the
        // wrong delay to keep, so its absence is an internal error. has_arcs_to_compute checks for
        // it before DONE calculates.
        if (!legal(ddio_delay))
            TIS_INTERNAL_ERROR("Cannot find DATAINHI DDIO delay");
        tis_gorse_write_arc(m_dtm_node, ddio_delay, tis_in(DATA_IN), tis_buried(FF), in, out,
                            "m_dtm_node->add_p2p_node_delay(ddio_delay, DB_DATA_IN, DB_FF, DTM_NONE, "
                            "dtm_rise_or_fall_input, dtm_rise_or_fall_output)");
    }
    const int setting = get_delay_chain_setting(chain(OUTPUT_CLOCK_CHAIN));
    // A setting of -1 means the chain is not set, so the clock arc stays as it is. The same test
    // in has_arcs_to_compute decides whether a clock arc is needed.
    if (setting == -1)
        return;
    const int dc_delay =
        m_dtm_node->get_node_delay(tis_dtm_enum(1016), DTM_NODE::get_dtm_enum_for_index(setting), in, out);
    if (!legal(dc_delay))
        return;
    // With a chain value in hand there must be a clock arc to add it to: 400 with a chain value of
    // 60 is written back as 460.
    const int clk_delay = m_dtm_node->get_p2p_node_delay(tis_in(CLOCK), tis_buried(FF), DTM_NONE, in, out);
    if (!legal(clk_delay))
        TIS_INTERNAL_ERROR("Cannot find one of the clock delays of FF");
    tis_gorse_write_arc(m_dtm_node, tis_hulm_delay(static_cast<long long>(clk_delay) + dc_delay), tis_in(CLOCK),
                        tis_buried(FF), in, out,
                        "m_dtm_node->add_p2p_node_delay(clk_delay+dc_delay, iport[i], bport[i], DTM_NONE, "
                        "dtm_rise_or_fall_input, dtm_rise_or_fall_output)");
}

// Lowers the register's hold value by the guard band the model lists under 1000: a hold of 100
// with a band of 30 becomes 70. If either number is missing the hold value is left alone. The
// result may be negative when the band is the larger one.
void TIS_GORSE_FF_UTIL::apply_hold_guard_band()
{
    const DTM_NODE_ENUM in = m_rise_or_fall_input;
    const DTM_NODE_ENUM out = m_rise_or_fall_output;
    const int th_gb = m_dtm_node->get_node_delay(tis_dtm_enum(1000), in, out);
    const int th_delay = m_dtm_node->get_ff_node_delay(tis_buried(FF), tis_dtm_enum(FF_TH), in, out);
    if (!legal(th_gb) || !legal(th_delay))
        return;
    const int held = tis_hulm_delay(static_cast<long long>(th_delay) - th_gb);
    // The add is tried just when the set fails, and the internal error is reached if both fail, so
    // a computed hold value is not dropped silently.
    if (!m_dtm_node->set_ff_node_delay(held, tis_buried(FF), tis_dtm_enum(FF_TH), in, out) &&
        !m_dtm_node->add_ff_node_delay(held, tis_buried(FF), tis_dtm_enum(FF_TH), in, out))
        TIS_INTERNAL_ERROR("m_dtm_node->add_ff_node_delay(th_delay - th_gb, DB_FF, DTM_FF_TH, m_rise_or_fall_input, "
                           "m_rise_or_fall_output) == true");
}

// --- Equality, dump and the analyser's words ---------------------------------------------------

bool TIS_GORSE_FF_UTIL::util_equals(const TIS_UTIL* util) const
{
    if (util == nullptr)
        TIS_INTERNAL_ERROR("util != 0");
    // A util of another class is unequal, not an error. The comparison covers the configuration,
    // including the delay chains of the base class; node, root node, index, transitions and
    // m_tcl_flow are left out.
    const auto* other = dynamic_cast<const TIS_GORSE_FF_UTIL*>(util);
    return other != nullptr && other->m_input_mode == m_input_mode && other->m_phys_impl == m_phys_impl &&
           other->m_speed == m_speed && other->m_swap_lutreg_inputs == m_swap_lutreg_inputs &&
           util_delay_chains_equals(other) && other->m_dtm_io_type == m_dtm_io_type &&
           other->m_is_datain_driven_by_half_rate_ddio_out == m_is_datain_driven_by_half_rate_ddio_out &&
           other->m_is_regout_driving_resync_ff_only == m_is_regout_driving_resync_ff_only;
}

// Prints the configuration and then the delay chains, which the base class holds. The text helpers
// supply the line ends of the first three values themselves.
void TIS_GORSE_FF_UTIL::dump_util(std::ostream& out)
{
    out << "\n" << get_index() << " : TIS_GORSE_FF_UTIL\n";
    out << "\tm_input_mode = " << input_mode_text(m_input_mode);
    out << "\tm_phys_impl = " << phys_impl_text(m_phys_impl);
    out << "\tm_speed = " << tis_gorse_speed_text(m_speed);
    out << "\tm_swap_lutreg_inputs = " << (m_swap_lutreg_inputs ? "TRUE\n" : "FALSE\n");
    out << "\tm_dtm_io_type = " << DBS_TRANSLATOR::get_debug_string_name(m_dtm_io_type) << "\n";
    out << "\tm_is_regout_driving_resync_ff_only" << (m_is_regout_driving_resync_ff_only ? 1 : 0) << "\n";
    dump_delay_chain_info(out);
}

// Checks all transition pairs for the arcs calc_util insists on and changes nothing. It has to
// follow the adjust methods: a new required arc there needs a test here, or DONE would run into an
// assertion or internal error. m_dtm_node must not be null.
bool TIS_GORSE_FF_UTIL::has_arcs_to_compute() const
{
    for (int i = 0; i < DTM_NODE::M_INPUT_OUTPUT_CONDITION_ARRAY_SIZE; ++i)
    {
        const DTM_NODE_ENUM in = DTM_NODE::m_input_condition[i];
        const DTM_NODE_ENUM out = DTM_NODE::m_output_condition[i];
        auto has = [&](int from, DTM_ENUM tag) {
            return legal(m_dtm_node->get_p2p_node_delay(tis_in(from), tis_buried(FF), tag, in, out));
        };
        switch (m_phys_impl)
        {
        case TIS_GORSE_FF_PHYS_LUT_FF:
            // Without the swap this register type has no required arc, since both arcs are read by
            // swap_lutreg_inputs alone.
            if (m_swap_lutreg_inputs && (!has(DATA_IN, DTM_NONE) || !has(SCLR, DTM_NONE)))
                return false;
            break;
        case TIS_GORSE_FF_PHYS_IO_IN:
            if (!has(CLOCK, DTM_NONE) || !has(DATA_IN, DTM_NONE))
                return false;
            break;
        case TIS_GORSE_FF_PHYS_IO_OUT:
        case TIS_GORSE_FF_PHYS_IO_OE:
            if (m_is_datain_driven_by_half_rate_ddio_out && !has(DATA_IN, tis_dtm_enum(958)))
                return false;
            // This is slightly stricter than the calculation, which needs the clock arc just when
            // the model also has a value for the setting.
            if (get_delay_chain_setting(chain(OUTPUT_CLOCK_CHAIN)) != -1 && !has(CLOCK, DTM_NONE))
                return false;
            break;
        // The LE register and the resync register pass: the first skips what it cannot find, and
        // the second has no adjustment in calc_util.
        default:
            break;
        }
    }
    return true;
}

// Finds the node for an implementation. An I/O register is found by pad side and register kind and
// ignores the speed; a LAB register is found by speed and ignores the side. The result is null if
// the model has no such node.
DTM_NODE* TIS_GORSE_FF_UTIL::block_node(DTM_NODE* root, DTM_NODE_ENUM speed, TIS_GORSE_FF_PHYS_IMPL impl,
                                        DTM_NODE_ENUM side) const
{
    const DTM_NODE_ENUM io_kind = io_register_kind(impl);
    if (io_kind != DTM_NODE_NONE)
        return root->get_node(tis_node_enum(8), side, tis_node_enum(29), io_kind);
    return root->get_node(speed, tis_node_enum(impl == TIS_GORSE_FF_PHYS_LUT_FF ? LUT_FF_NODE : LE_FF_NODE));
}

// Takes one command a call, and the words build up state until DONE calculates. Members are
// changed after a command's words and node have been checked, so a refused SPEED or PHYS_IMPL
// leaves the previous choice in force.
bool TIS_GORSE_FF_UTIL::push_string_set(DTM_TCL_REPORT* report, const std::vector<std::string*>* str_vector,
                                        DTM_NODE* node)
{
    TIS_ASSERT((report != 0) && (str_vector != 0) && (node != 0));
    // Set before the words are looked at, so even a refused command switches off the hold guard
    // band for this util.
    m_tcl_flow = true;
    // A util created without a node starts on the LE register node of speed 161, which matches the
    // constructor's default speed. SPEED or PHYS_IMPL can replace it later.
    if (m_dtm_node == nullptr)
    {
        DTM_NODE* block = node->get_node(tis_node_enum(161), tis_node_enum(LE_FF_NODE));
        if (block == nullptr)
            return tis_gorse_refuse_missing_node(report);
        m_dtm_node = block;
    }
    const std::string* first = tis_hulm_word(*str_vector, 0);
    const std::string* second = tis_hulm_word(*str_vector, 1);
    const std::string* third = tis_hulm_word(*str_vector, 2);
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
        // The speed and the register type choose the node together, so the type picked earlier is
        // kept. For LE_FF and LUT_FF at speeds 161 and 162, giving SPEED before or after PHYS_IMPL
        // ends on the same node.
        DTM_NODE* block = node->get_node(
            speed, tis_node_enum(m_phys_impl == TIS_GORSE_FF_PHYS_LUT_FF ? LUT_FF_NODE : LE_FF_NODE));
        if (block == nullptr)
            return tis_gorse_refuse_missing_node(report);
        m_speed = speed;
        m_dtm_node = block;
        return true;
    }
    if (action == "DONE")
    {
        // The analyser may have chosen a kind whose arcs this model lacks: refuse rather than
        // stop on the missing arc.
        if (!has_arcs_to_compute())
            return tis_hulm_refuse(report, TIS_HULM_ACTION_REFUSED);
        // Runs calc_util for the transition pairs, now that the required arcs are known to exist.
        TIS_COMMON_UTIL::calc_util_all_transitions(this);
        return true;
    }
    if (action == "PHYS_IMPL")
    {
        if (second == nullptr)
            return tis_hulm_refuse(report, "Please supply the 3rd string for the physical implementation\n");
        // The pad side is optional and starts as the HPAD one; VPAD switches it to 47. A bad third
        // word is refused even for a LAB register, which does not use the side.
        DTM_NODE_ENUM side = tis_node_enum(46);
        if (third != nullptr)
        {
            if (*third == "VPAD")
                side = tis_node_enum(47);
            else if (*third != "HPAD")
                return tis_gorse_refuse_word(report, "Unknown PAD_TYPE ", *third);
        }
        for (const FF_WORD& word : PHYS_IMPL_WORDS)
        {
            if (*second != word.word)
                continue;
            const auto impl = static_cast<TIS_GORSE_FF_PHYS_IMPL>(word.value);
            // Speeds other than 162 fall back to 161 for this lookup, while m_speed itself is
            // unchanged.
            const DTM_NODE_ENUM speed = tis_node_enum(m_speed == 162 ? 162 : 161);
            DTM_NODE* block = block_node(node, speed, impl, side);
            if (block == nullptr)
                return tis_gorse_refuse_missing_node(report);
            // Node and implementation are changed together, after the null check, so calc_util
            // does not apply one type's adjustments to another type's node.
            m_dtm_node = block;
            m_phys_impl = impl;
            // The pad side is recorded for I/O registers alone. Since util_equals compares it, a
            // side given with a LAB register must not make two equal utils differ.
            if (io_register_kind(impl) != DTM_NODE_NONE)
                m_dtm_io_type = side;
            return true;
        }
        return tis_gorse_refuse_word(report, "Unknown PHYS_IMPL ", *second);
    }
    // An input mode is a command of its own, without a second word. The mode is just stored;
    // adjust_le_ff uses it later, so it has an effect for the LE register and none for the other
    // types.
    for (const FF_WORD& word : INPUT_MODE_WORDS)
    {
        if (action == word.word)
        {
            m_input_mode = static_cast<TIS_GORSE_FF_INPUT_MODE>(word.value);
            return true;
        }
    }
    // This tests the first ten characters alone, so longer words that begin with DELAYCHAIN also
    // go to the base class, which gets the full word list and decides the result. A shorter word
    // cannot match.
    if (action.compare(0, 10, "DELAYCHAIN") == 0)
        return TIS_UTIL_WITH_DELAY_CHAIN_INFO::push_string_set(report, str_vector, node);
    return tis_gorse_refuse_word(report, "Unknown action ", action);
}
