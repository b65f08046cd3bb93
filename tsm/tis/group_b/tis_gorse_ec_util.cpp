// The embedded-RAM util of group B: the cycle time from the model's width list and cycle arcs,
// written into the block's registers and values.
#include "tis_gorse_ec_util.h"

#include <initializer_list>

#include "ombrel_internal_error.h"
#include "tis_common_util.h"
#include "tis_hulm_util_common.h"
#include "tis_util_bodies.h"

namespace
{
// Node numbers used by push_string_set: the RAM node is the first step of the path, and the MEAB
// or MRAM node is the step below it.
constexpr int GORSE_EC_UTIL_RAM_NODE = 6;
constexpr int MEAB_NODE = 79;
constexpr int MRAM_NODE = 80;
constexpr int WIDTH_COUNT_CONDITION = 237;
constexpr int ECC_WIDTH = 64;

// The registers that receive a block-wide value such as the cycle time. The list holds the
// registers of both ports' arcs below, plus 87, 92 and 157, so a register added to a port's arcs
// needs an entry here too if it is to get those values.
constexpr int EC_REGISTERS[] = {88, 87, 86, 89, 90, 93, 92, 91, 94, 95, 157};

// The registers and outputs of a port's clock-to-output arcs.
struct EC_PORT_ARCS
{
    // Three source registers, each with one arc to the output register and one to the output,
    // which makes six arcs for a port.
    int registers[3];
    int output_register;
    int output;
};
constexpr EC_PORT_ARCS PORT_A_ARCS = {{88, 86, 89}, 90, 41};
constexpr EC_PORT_ARCS PORT_B_ARCS = {{93, 91, 94}, 95, 42};

// True when all six arcs of the port have a legal untagged delay for this transition pair; one
// missing arc is enough to fail. is_computable uses it before calc_util is allowed to offset those
// arcs.
bool ec_port_arcs_exist(const DTM_NODE* node, const EC_PORT_ARCS& arcs, DTM_NODE_ENUM in, DTM_NODE_ENUM out)
{
    for (int reg : arcs.registers)
    {
        if (node->get_p2p_node_delay(tis_buried(reg), tis_buried(arcs.output_register), DTM_NONE, in, out) ==
                DTM_ILLEGAL_DELAY ||
            node->get_p2p_node_delay(tis_buried(reg), tis_out(arcs.output), DTM_NONE, in, out) == DTM_ILLEGAL_DELAY)
            return false;
    }
    return true;
}
}  // namespace

// The illegal block type makes calc_util stop and is_computable return false until a block is
// chosen. Compatibility starts on and duty-cycle dependence off, so an MRAM with these defaults
// takes its cycle arcs from the node path 287, 121.
TIS_GORSE_EC_UTIL::TIS_GORSE_EC_UTIL()
    : m_block_type(TIS_EC_ILLEGAL_BLOCK),
      m_physical_port(TIS_EC_ILLEGAL_PORT),
      m_physical_width(0),
      m_mode(TIS_EC_ILLEGAL_MODE),
      m_write_mode(TIS_EC_ILLEGAL_WRITE_MODE),
      m_ecc(false),
      m_crc_enabled(false),
      m_byte_enable_used(false),
      m_compatibility_on(true),
      m_duty_cycle_dependent(false),
      m_rise_or_fall_input(tis_node_enum(406)),
      m_rise_or_fall_output(tis_node_enum(406))
{
}

TIS_GORSE_EC_UTIL::TIS_GORSE_EC_UTIL(DTM_NODE* node, short index) : TIS_GORSE_EC_UTIL()
{
    m_dtm_node = node;
    m_index = index;
}

TIS_UTIL_DESTRUCTOR(TIS_GORSE_EC_UTIL)

DTM_ENUM TIS_GORSE_EC_UTIL::get_mode_dtm_enum(TIS_EC_RAM_MODE mode)
{
    switch (mode)
    {
    case TIS_EC_SINGLE_PORT: return tis_dtm_enum(580);
    case TIS_EC_TRUE_DUAL_PORT: return tis_dtm_enum(582);
    case TIS_EC_READ_ONLY: return tis_dtm_enum(579);
    // The simple dual-port mode lands here, and so does a mode that was not set.
    // get_mode_input_type has the same fallback, so the width list and the cycle arc are looked up
    // for the same mode.
    default: return tis_dtm_enum(581);
    }
}

DB_INPUT_PORT_TYPE TIS_GORSE_EC_UTIL::get_mode_input_type() const
{
    switch (m_mode)
    {
    case TIS_EC_SINGLE_PORT: return tis_in(897);
    case TIS_EC_TRUE_DUAL_PORT: return tis_in(899);
    case TIS_EC_READ_ONLY: return tis_in(896);
    default: return tis_in(898);
    }
}

// Picks the output end of the cycle arc, and the order of the tests is the priority. A read-only
// block goes by its port alone, ECC then outranks the write mode, and of the write modes
// read-before-write and delayed write share one arc while the rest use 878.
DB_OUTPUT_PORT_TYPE TIS_GORSE_EC_UTIL::get_write_mode_output_type() const
{
    if (m_mode == TIS_EC_READ_ONLY)
        return tis_out(m_physical_port == TIS_EC_PORT_B ? 42 : 41);
    if (m_ecc)
        return tis_out(513);
    if (m_write_mode == TIS_EC_READ_BEFORE_WRITE || m_write_mode == TIS_EC_DELAYED_WRITE)
        return tis_out(876);
    return tis_out(878);
}

// Picks the model's width for m_physical_width: the first listed entry that is at least as wide,
// or the last entry when none is. With a list of 9, 18, 36, a width of 20 gives 36, and so does a
// width of 40. Returns false, leaving *width untouched, when the model gives no usable count for
// this transition pair.
bool TIS_GORSE_EC_UTIL::find_width_of_list(DTM_NODE_ENUM in, DTM_NODE_ENUM out, int* width) const
{
    const DTM_ENUM mode = get_mode_dtm_enum(m_mode);
    const int count = m_dtm_node->get_node_delay(mode, tis_dtm_enum(WIDTH_COUNT_CONDITION), in, out);
    // An empty list has no width to pick either.
    if (count == DTM_ILLEGAL_DELAY || count <= 0)
        return false;
    // Entries past the last width the model can name all read the untagged value.
    const int entries = count < DTM_NODE::DTM_INDEX_ENUM_COUNT ? count : DTM_NODE::DTM_INDEX_ENUM_COUNT;
    for (int i = 0; i < entries; ++i)
    {
        const int entry = m_dtm_node->get_node_delay(mode, DTM_NODE::get_dtm_enum_for_index(i));
        if (entry >= m_physical_width)
        {
            // A zero entry can pass the comparison when the physical width is 0. It is no real
            // width, so the search ends and the last entry is used instead.
            if (entry != 0)
            {
                *width = entry;
                return true;
            }
            break;
        }
    }
    *width = m_dtm_node->get_node_delay(mode, DTM_NODE::get_dtm_enum_for_index(entries - 1));
    return true;
}

// Computes one transition pair, in an order that matters: the pair is stored first because the
// register and port helpers read it from the members, and the duty-cycle and ECC changes come
// before the width lookup, so they are made even if that lookup ends the method early.
void TIS_GORSE_EC_UTIL::calc_util(DTM_NODE_ENUM input_transition, DTM_NODE_ENUM output_transition)
{
    if (m_block_type != TIS_MEAB && m_block_type != TIS_MRAM)
        TIS_INTERNAL_ERROR("m_block_type == TIS_MEAB || m_block_type == TIS_MRAM");
    m_rise_or_fall_input = input_transition;
    m_rise_or_fall_output = output_transition;
    if (m_dtm_node == nullptr)
        TIS_INTERNAL_ERROR("m_dtm_node != 0");
    const DTM_NODE_ENUM in = input_transition;
    const DTM_NODE_ENUM out = output_transition;

    if (m_duty_cycle_dependent)
    {
        const int tclkh_dcd_on = m_dtm_node->get_node_delay(tis_dtm_enum(1008), in, out);
        const int tclkl_dcd_on = m_dtm_node->get_node_delay(tis_dtm_enum(1009), in, out);
        if (tclkh_dcd_on == DTM_ILLEGAL_DELAY)
            TIS_INTERNAL_ERROR("tclkh_dcd_on != DTM_ILLEGAL_DELAY");
        if (tclkl_dcd_on == DTM_ILLEGAL_DELAY)
            TIS_INTERNAL_ERROR("tclkl_dcd_on != DTM_ILLEGAL_DELAY");
        // The value read from 1008 goes to two register kinds, 15 and 14, while the one from 1009
        // goes to kind 16 alone.
        set_ff_node_delay_of_all_ec_registers(tclkh_dcd_on, tis_dtm_enum(15));
        set_ff_node_delay_of_all_ec_registers(tclkh_dcd_on, tis_dtm_enum(14));
        set_ff_node_delay_of_all_ec_registers(tclkl_dcd_on, tis_dtm_enum(16));
    }

    if (m_block_type == TIS_MRAM && m_mode == TIS_EC_SIMPLE_DUAL_PORT && m_ecc)
    {
        const int ecc_tco = m_dtm_node->get_node_delay(tis_dtm_enum(809), in, out);
        const int plain_tco = m_dtm_node->get_node_delay(tis_dtm_enum(774), in, out);
        // The offset is what ECC adds to the plain value: 900 against 750 gives 150. If either
        // value is missing the offset is 0. The subtraction is done in 64 bits before
        // tis_hulm_delay turns it back into an int.
        const int offset =
            ecc_tco == DTM_ILLEGAL_DELAY || plain_tco == DTM_ILLEGAL_DELAY ? 0 : tis_hulm_delay(1LL * ecc_tco - plain_tco);
        adjust_ec_portb_tco(offset);
    }

    int width = 0;
    // A model without a width list for this pair is not an error; the cycle time and the values
    // derived from it are just not written. is_computable skips such a pair in the same way.
    if (!find_width_of_list(in, out, &width))
        return;
    // With ECC the arc is tagged 64 whatever width the list gave, but the list must still yield a
    // width for the code to get this far.
    const DTM_ENUM width_tag = DTM_NODE::get_dtm_enum_for_index(m_ecc ? ECC_WIDTH : width);
    const DTM_NODE* arc_node = get_cycle_arc_node();
    const int tmin = arc_node != nullptr ? arc_node->get_p2p_node_delay(get_mode_input_type(),
                                                                         get_write_mode_output_type(), width_tag, in, out)
                                         : DTM_ILLEGAL_DELAY;
    if (tmin == DTM_ILLEGAL_DELAY)
        TIS_INTERNAL_ERROR("tmin != DTM_ILLEGAL_DELAY");
    // Zero is refused because tmin is the divisor of the value written to 770 below.
    if (tmin == 0)
        TIS_INTERNAL_ERROR("tmin != 0");

    set_ff_node_delay_of_all_ec_registers(tmin, tis_dtm_enum(24));
    tis_hulm_write_node_value(m_dtm_node, tmin, tis_dtm_enum(540), in, out);
    // Integer division drops the remainder: a tmin of 3000 stores 333.
    tis_hulm_write_node_value(m_dtm_node, 1000000 / tmin, tis_dtm_enum(770), in, out);
    // Value 769 is what the cycle leaves after the two parts that lead to register 88: a tmin of
    // 3000 with parts of 200 and 500 gives 2300.
    const int clock_to_write = m_dtm_node->get_ff_node_delay(tis_buried(88), tis_dtm_enum(7), in, out);
    const int address_to_write = m_dtm_node->get_p2p_node_delay(tis_in(35), tis_buried(88), DTM_NONE, in, out);
    // Without either part there is no write-pulse value to derive.
    if (clock_to_write != DTM_ILLEGAL_DELAY && address_to_write != DTM_ILLEGAL_DELAY)
        tis_hulm_write_node_value(m_dtm_node, tis_hulm_delay(1LL * tmin - clock_to_write - address_to_write),
                                  tis_dtm_enum(769), in, out);
}

// Finds the node that holds the cycle arcs by collecting the sub-nodes the options call for. The
// array has three slots because an MRAM can need up to three steps; unused ones stay
// DTM_NODE_NONE. The result can be null, which calc_util and is_computable treat like a missing
// arc.
const DTM_NODE* TIS_GORSE_EC_UTIL::get_cycle_arc_node() const
{
    DTM_NODE_ENUM path[3] = {DTM_NODE_NONE, DTM_NODE_NONE, DTM_NODE_NONE};
    int n = 0;
    if (m_block_type == TIS_MEAB)
    {
        if (m_crc_enabled)
            path[n++] = tis_node_enum(168);
    }
    else
    {
        // The steps must be added in this order, since they form a path through the model. With
        // byte enable and compatibility on and no duty-cycle dependence the path is 287, 32, 121.
        if (!m_duty_cycle_dependent)
            path[n++] = tis_node_enum(287);
        if (m_byte_enable_used)
            path[n++] = tis_node_enum(32);
        if (m_compatibility_on)
            path[n++] = tis_node_enum(121);
    }
    // With no option in play the arcs sit on the block node itself.
    return n == 0 ? m_dtm_node : m_dtm_node->get_node(path[0], path[1], path[2]);
}

// Dry run of calc_util over all transition pairs: it returns false where calc_util would meet an
// internal error, and changes nothing. The two must be kept in step, so a new requirement in
// calc_util needs a matching test here. m_dtm_node must not be null.
bool TIS_GORSE_EC_UTIL::is_computable() const
{
    if (m_block_type != TIS_MEAB && m_block_type != TIS_MRAM)
        return false;
    const DTM_NODE* arc_node = get_cycle_arc_node();
    for (int i = 0; i < DTM_NODE::M_INPUT_OUTPUT_CONDITION_ARRAY_SIZE; ++i)
    {
        const DTM_NODE_ENUM in = DTM_NODE::m_input_condition[i];
        const DTM_NODE_ENUM out = DTM_NODE::m_output_condition[i];
        if (m_duty_cycle_dependent && (m_dtm_node->get_node_delay(tis_dtm_enum(1008), in, out) == DTM_ILLEGAL_DELAY ||
                                       m_dtm_node->get_node_delay(tis_dtm_enum(1009), in, out) == DTM_ILLEGAL_DELAY))
            return false;
        // The port B arcs must exist even when the ECC offset would come out as 0, because
        // calc_util calls adjust_ec_portb_tco in either case.
        if (m_block_type == TIS_MRAM && m_mode == TIS_EC_SIMPLE_DUAL_PORT && m_ecc &&
            !ec_port_arcs_exist(m_dtm_node, PORT_B_ARCS, in, out))
            return false;
        int width = 0;
        if (!find_width_of_list(in, out, &width))
            continue;
        const DTM_ENUM width_tag = DTM_NODE::get_dtm_enum_for_index(m_ecc ? ECC_WIDTH : width);
        const int tmin = arc_node != nullptr ? arc_node->get_p2p_node_delay(get_mode_input_type(),
                                                                             get_write_mode_output_type(), width_tag,
                                                                             in, out)
                                             : DTM_ILLEGAL_DELAY;
        if (tmin == DTM_ILLEGAL_DELAY || tmin == 0)
            return false;
    }
    return true;
}

// Writes for the transition pair stored in the members, so calc_util has to set that pair first.
void TIS_GORSE_EC_UTIL::set_ff_node_delay_of_all_ec_registers(int delay, DTM_ENUM kind)
{
    for (int reg : EC_REGISTERS)
        tis_hulm_write_register_value(m_dtm_node, delay, tis_buried(reg), kind, m_rise_or_fall_input,
                                      m_rise_or_fall_output);
}

// Shifts the arcs to the output register first and then those to the output, all six by the same
// amount, so the gap between the two kinds of path is kept.
void TIS_GORSE_EC_UTIL::adjust_ec_porta_tco(int offset)
{
    for (int reg : PORT_A_ARCS.registers)
        add_offset(offset, tis_buried(reg), tis_buried(PORT_A_ARCS.output_register), m_rise_or_fall_input,
                   m_rise_or_fall_output);
    for (int reg : PORT_A_ARCS.registers)
        add_offset(offset, tis_buried(reg), tis_out(PORT_A_ARCS.output), m_rise_or_fall_input, m_rise_or_fall_output);
}

void TIS_GORSE_EC_UTIL::adjust_ec_portb_tco(int offset)
{
    for (int reg : PORT_B_ARCS.registers)
        add_offset(offset, tis_buried(reg), tis_buried(PORT_B_ARCS.output_register), m_rise_or_fall_input,
                   m_rise_or_fall_output);
    for (int reg : PORT_B_ARCS.registers)
        add_offset(offset, tis_buried(reg), tis_out(PORT_B_ARCS.output), m_rise_or_fall_input, m_rise_or_fall_output);
}

// Compares the configuration alone. The node, the index and the stored transitions are left out,
// so two utils set up alike are equal even at different places in the registry. A util of another
// class is unequal, while null is an internal error.
bool TIS_GORSE_EC_UTIL::util_equals(const TIS_UTIL* util) const
{
    if (util == nullptr)
        TIS_INTERNAL_ERROR("util != 0");
    const auto* other = dynamic_cast<const TIS_GORSE_EC_UTIL*>(util);
    return other != nullptr && other->m_block_type == m_block_type && other->m_physical_port == m_physical_port &&
           other->m_physical_width == m_physical_width && other->m_mode == m_mode &&
           other->m_write_mode == m_write_mode && other->m_ecc == m_ecc && other->m_crc_enabled == m_crc_enabled &&
           other->m_byte_enable_used == m_byte_enable_used && other->m_compatibility_on == m_compatibility_on &&
           other->m_duty_cycle_dependent == m_duty_cycle_dependent;
}

// Handles one command a call: the words before DONE set up members, and DONE runs the calculation.
// Return value false comes with a refusal in the report, and a refused word leaves the block type,
// mode and ECC flag as they were.
bool TIS_GORSE_EC_UTIL::push_string_set(DTM_TCL_REPORT* report, const std::vector<std::string*>* str_vector,
                                        DTM_NODE* node)
{
    if (report == nullptr || str_vector == nullptr || node == nullptr)
        TIS_INTERNAL_ERROR("(report != 0) && (str_vector != 0) && (node != 0)");
    // Gives the util a node before the first word is read. This is just the general RAM node; the
    // block type stays illegal until MEAB or MRAM is given, so DONE before that is refused.
    if (m_dtm_node == nullptr)
    {
        DTM_NODE* ram = node->get_node(tis_node_enum(GORSE_EC_UTIL_RAM_NODE));
        if (ram == nullptr)
            return tis_hulm_refuse(report, "m_dtm_node != 0\n");
        m_dtm_node = ram;
    }
    const std::string* first = tis_hulm_word(*str_vector, 0);
    if (first == nullptr)
        return tis_hulm_refuse(report, TIS_HULM_ACTION_REFUSED);
    if (*first == "DONE")
    {
        // The analyser's node is not the suite's checked model: refuse what would stop calc_util.
        if (!is_computable())
            return tis_hulm_refuse(report, TIS_HULM_ACTION_REFUSED);
        TIS_COMMON_UTIL::calc_util_all_transitions(this);
        return true;
    }
    if (*first == "MEAB" || *first == "MRAM")
    {
        const bool meab = *first == "MEAB";
        DTM_NODE* block = node->get_node(tis_node_enum(GORSE_EC_UTIL_RAM_NODE), tis_node_enum(meab ? MEAB_NODE : MRAM_NODE));
        // Tested before the members are touched, so node and block type change together or not at
        // all.
        if (block == nullptr)
            return tis_hulm_refuse(report, "m_dtm_node != 0\n");
        m_dtm_node = block;
        m_block_type = meab ? TIS_MEAB : TIS_MRAM;
        return true;
    }
    if (*first == "ECC")
    {
        // There is no word that turns ECC off again, so it holds for the rest of this util's
        // commands.
        m_ecc = true;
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

void TIS_GORSE_EC_UTIL::dump_util(std::ostream& out)
{
    // The value is the index into the name list, so each list must follow the numbering of its
    // enumeration, starting with the illegal value at 0. A value outside the list prints as
    // Unknown rather than reading past its end.
    auto text = [](int value, std::initializer_list<const char*> names) {
        return value >= 0 && value < static_cast<int>(names.size()) ? names.begin()[value] : "Unknown";
    };
    auto flag = [](bool value) { return value ? "TRUE" : "FALSE"; };
    out << "\n" << get_index() << " :TIS_GORSE_EC_UTIL\n";
    out << "\tm_block_type = " << text(m_block_type, {"ILLEGAL", "MEAB", "MRAM"}) << "\n";
    out << "\tm_mode = "
        << text(m_mode, {"ILLEGAL", "SINGLE PORT", "SIMPLE DUAL PORT", "TRUE DUAL PORT", "READ ONLY"}) << "\n";
    out << "\tm_physical_port = " << text(m_physical_port, {"ILLEGAL", "PORT A", "PORT B"}) << "\n";
    out << "\tm_physical_width = " << m_physical_width << "\n";
    out << "\tm_write_mode = "
        << text(m_write_mode, {"ILLEGAL", "READ_BEFORE_WRITE", "DELAYED_WRITE", "FAST_WRITE"}) << "\n";
    out << "\tm_ecc = " << flag(m_ecc) << "\n";
    out << "\tm_crc_enabled = " << flag(m_crc_enabled) << "\n";
    out << "\tm_byte_enable_used = " << flag(m_byte_enable_used) << "\n";
    out << "\tm_compatibility_on = " << flag(m_compatibility_on) << "\n";
    out << "\tm_duty_cycle_dependent = " << flag(m_duty_cycle_dependent) << "\n";
}
