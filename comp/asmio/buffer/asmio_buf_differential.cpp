// Whether a pad uses the true differential output buffer, the pseudo-differential output, and
// the LVDS/SSTL input option of its input buffer.
#include "asmio_buf.h"
#include "asmio_buf_facts.h"

#include "asmcc.h"
#include "cdb_re_netlist.h"
#include "cfg.h"
#include "cut_atom_io.h"
#include "dev_die_info.h"
#include "quessa_internal_error.h"

#include <initializer_list>

using namespace asmio_buf;

namespace
{

// The routing elements through which a pseudo-differential pair is driven from a clock network.
bool is_clock_routing_element(const CDB_RE_NODE* element)
{
    // A null element answers false, so the result of source_element can be passed in without a
    // test of its own.
    return element != nullptr && (element->get_re_type() == 2006 || element->get_re_type() == 2035);
}

// The source mode that makes such a pair not use the pseudo-differential output.
constexpr int SOURCE_MODE_EXCLUDED = 49;

bool in(int value, std::initializer_list<int> values)
{
    for (int v : values)
        if (v == value)
            return true;
    return false;
}

// The module indexes of the conversion maps, as the maps keep them (-1 and -2 included).
using DWORD = std::uint32_t;

bool in_range(int value, int low, int high) { return value >= low && value <= high; }

// The pair position code of an SoC pad (pad string datum 8), when the device has one for it.
bool soc_pair_position(const DEV_PAD* pad, std::string& position)
{
    // On false, position is left as it was, and the callers keep the answers they took from the
    // pad flags.
    if (!is_soc_device() || !pad_flag(pad, DEV_PAD_BOOL_157))
        return false;
    position = pad_string(pad, DEV_PAD_STRING_PAIR_POSITION);
    return true;
}

// The atom that drives an atom's only input; null without exactly one driven input.
CDB_ATOM_NODE* single_input_source(const CDB_ATOM_NODE* atom)
{
    if (atom == nullptr || atom->get_input_count() != 1)
        return nullptr;
    const CDB_ATOM_ITERM* iterm = atom->get_input_term(0);
    if (iterm->get_source() == nullptr)
        return nullptr;
    return iterm->get_source()->get_my_node();
}

}  // namespace

// ---- True differential output ----

ASMIO_MIO_USE_DIFFERENTIAL_OUTPUT::ASMIO_MIO_USE_DIFFERENTIAL_OUTPUT(const ASMDB_ARCH_GROUP_BASE* group)
    : ASM_ARCH_GROUP(group)
{
    const int base_family = ASM_MODEL::s_base_family;
    // In these families only a true differential buffer may be switched on. The families accepted
    // by the second list leave m_true_differential at its initial value, and an unknown family is
    // reported without stopping construction.
    if (in(base_family, {8, 32, 33, 51}))
        m_true_differential = true;
    else if (!in(base_family, {14, 45, 47, 54, 55}))
        ASMIO_INTERNAL_ERROR_NON_FATAL("Unsupported Family");
}

void ASMIO_MIO_USE_DIFFERENTIAL_OUTPUT::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long index = resolve_io_index_for_block();
    if (index == -1)
        return;
    // The atom handled below is the pad, so whether the I/O also has an output buffer is taken
    // from the usage mask of its index.
    const bool has_obuf = io_mask(get_arch_group()->get_block_type(), index).is_set(USAGE_OBUF);
    if (!atom->is_io_pad())
        return;
    const DEV_IO_STANDARD_ENUM io_standard = read_io_standard(atom);
    const DEV_PAD* pad = pad_of(atom);
    bool pair = pad_flag(pad, DEV_PAD_BOOL_72);
    bool true_buffer = pad_flag(pad, DEV_PAD_BOOL_HAS_TRUE_DIFFERENTIAL_OUT_BUFFER);
    std::string position;
    if (soc_pair_position(pad, position))
    {
        // The position code replaces both pad flags. A0 is a pair without a true buffer, B0 is a
        // pair with one, B1 has only the buffer, and any other code has neither. With
        // m_true_differential set, B0 is thus the only SoC position that can write.
        pair = position == "A0" || position == "B0";
        true_buffer = position == "B0" || position == "B1";
    }
    const bool c = standard_flag(pad, io_standard, STD_48);
    // With m_true_differential the standard must have STD_48, so 1 is the only value ever written
    // and other pins stay unwritten. In the remaining families a pair with an output buffer always
    // writes, and a standard without STD_48 gives an explicit 0.
    if (pair && (m_true_differential ? (c && true_buffer) : has_obuf))
        mux_select(index, c ? 1 : 0, streams);
}

// ---- Pseudo-differential output ----

ASMIO_MIO_USE_PSEUDO_DIFFERENTIAL_OUTPUT::ASMIO_MIO_USE_PSEUDO_DIFFERENTIAL_OUTPUT(const ASMDB_ARCH_GROUP_BASE* group)
    : ASM_ARCH_GROUP(group)
{
    m_enable_oct_rd_for_blvds = cfg_is_on("enable_oct_rd_for_blvds", false);
    const int base_family = ASM_MODEL::s_base_family;
    switch (base_family)
    {
    case 8:
    case 51:
        // These two families also demand that the paired pad has at most one input, and take their
        // value from the standard alone instead of from the DIRT look-up.
        m_walk_inputs = true;
        m_use_dirt_values = false;
        break;
    case 45:
        // Makes source_element look one atom further back and read the source mode there, which is
        // what allows a clock-driven pair to be excluded.
        m_deep_source = true;
        break;
    case 14:
    {
        const int user_family = ASM_MODEL::s_user_family;
        // For this user family the existence of a partner pad id decides what a pair is, in place
        // of the pad flag and the SoC position.
        if (user_family == 61)
            m_partner_id_rule = true;
        else if (!in(user_family, {14, 15, 17, 47, 53}))
            ASMIO_INTERNAL_ERROR("Unsupported Family");
        break;
    }
    case 32:
    case 33:
    case 47:
    case 54:
    case 55:
        break;
    default:
        ASMIO_INTERNAL_ERROR_NON_FATAL("Unsupported Family");
        break;
    }
}

// Steps from the terminal to its driver, and from there to the atom behind the driver's data
// input, whose routing element is the answer. With m_deep_source it goes on through that atom's
// single input. A gap in the path gives null. source_mode is both input and output: it changes
// only when the deep path reads a mode, and otherwise keeps the caller's value.
const CDB_RE_NODE* ASMIO_MIO_USE_PSEUDO_DIFFERENTIAL_OUTPUT::source_element(const CDB_ATOM_ITERM* term,
                                                                           int& source_mode) const
{
    if (term == nullptr || term->get_source() == nullptr)
        return nullptr;
    const CDB_ATOM_NODE* driver = term->get_source()->get_my_node();
    const CDB_ATOM_NODE* source = driving_atom(driver, DB_DATA_IN_PORT);
    if (source == nullptr)
        return nullptr;
    if (!m_deep_source)
        return source->get_routing_element();
    const CDB_ATOM_NODE* deeper = single_input_source(source);
    if (deeper == nullptr)
        return nullptr;
    const DEV_DIE_INFO* die = ASM_MODEL::s_ddb_proxy != nullptr ? ASM_MODEL::s_ddb_proxy->get_die_info() : nullptr;
    // The read goes into a copy, so source_mode is replaced only by a successful read.
    int mode = source_mode;
    if (die != nullptr && die->get_int_data(static_cast<unsigned>(deeper->get_location_index()),
                                            static_cast<DEV_DIE_INFO_INT_DATA_ENUM>(1), &mode))
        source_mode = mode;
    return deeper->get_routing_element();
}

void ASMIO_MIO_USE_PSEUDO_DIFFERENTIAL_OUTPUT::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long index = resolve_io_index_for_block();
    if (index == -1)
        return;
    bool write = false;
    bool pair = false;
    // The start value differs from SOURCE_MODE_EXCLUDED. Where m_deep_source is off nothing
    // changes it, so a clock routing element then always means that the setting is written.
    int source_mode = 1;
    if (!io_mask(get_arch_group()->get_block_type(), index).is_set(USAGE_OBUF) || !atom->is_io_pad())
        return;
    // A pad with an output buffer writes by default; only the differential branch below can take
    // this back.
    write = true;

    const DEV_IO_STANDARD_ENUM io_standard = read_io_standard(atom);
    const DEV_PAD* pad = pad_of(atom);
    pair = pad_flag(pad, DEV_PAD_BOOL_72);
    std::string position;
    if (soc_pair_position(pad, position))
        pair = position == "A0" || position == "B0";
    // Comes last of the three pair rules and overrides the other two. A null pad counts as no
    // pair.
    if (m_partner_id_rule)
        pair = pad != nullptr && pad->is_valid_int_enum(DEV_PAD_INT_PARTNER_PAD_ID);

    // The value depends on the I/O standard only. The checks that follow decide whether it is
    // written, not what it is.
    const int value = m_use_dirt_values
                          ? lookup_dirt_io_standard_setting(get_arch_group(), io_standard, m_enable_oct_rd_for_blvds)
                          : is_pseudo_diff_capable_standard(io_standard);

    // Standards that are not differential, and differential ones with STD_13, skip the netlist
    // checks and keep write at true.
    if (standard_flag(pad, io_standard, STD_DIFFERENTIAL) && !standard_flag(pad, io_standard, STD_13))
    {
        // The atom's own flag comes first, and a clock routing element found below overrides it. A
        // flag of false together with a clock source in a mode other than the excluded one
        // therefore still writes.
        write = read_bool_or(atom, CGA_BOOL_20, write);
        const CDB_ATOM_NODE* paired =
            ASM_MODEL::s_cut_io_util != nullptr ? ASM_MODEL::s_cut_io_util->get_paired_pad(atom) : nullptr;

        // The pad's own output path.
        const CDB_ATOM_ITERM* pad_input = atom->get_input_count() == 1 ? atom->get_input_term(0) : nullptr;
        if (is_clock_routing_element(source_element(pad_input, source_mode)))
            write = source_mode != SOURCE_MODE_EXCLUDED;

        // The paired pad's output path.
        if (paired != nullptr)
        {
            const CDB_ATOM_ITERM* term = nullptr;
            if (m_walk_inputs)
            {
                const int loop_counter = paired->get_input_count();
                // With m_walk_inputs, a paired pad with several inputs breaks an assumption and is
                // asserted. The other families just ignore such a pad.
                ASMIO_ASSERT(loop_counter <= 1);
                if (loop_counter == 1)
                    term = paired->get_input_term(0);
            }
            else if (paired->get_input_count() == 1)
                term = paired->get_input_term(0);
            // A partner input that is unconnected or tied to a constant says nothing about the
            // pair, so the decision from the pad's own path stands.
            if (term != nullptr && term->is_connected() && !term->is_vcc_or_gnd())
            {
                // The partner's flag is asked only when this pad's path left write at false. It
                // can turn the setting on but never off.
                if (!write)
                    write = read_bool_or(paired, CGA_BOOL_20, write);
                if (is_clock_routing_element(source_element(term, source_mode)))
                {
                    // An excluded partner source ends the method with nothing written, even if
                    // this pad's own path had already decided to write. source_mode still holds
                    // the value from the own path unless the call above read a new one.
                    if (source_mode == SOURCE_MODE_EXCLUDED)
                        return;
                    write = true;
                }
            }
        }
    }
    if (write && pair)
        mux_select(index, value, streams);
}

// ---- LVDS/SSTL input option ----

ASMIO_MIO_SSTL_LVDS_BUFFER_USED::ASMIO_MIO_SSTL_LVDS_BUFFER_USED(const ASMDB_ARCH_GROUP_BASE* group)
    : ASM_ARCH_GROUP(group)
{
    // The family picks one rule here, once, and process_atom calls it through the member pointer
    // without testing the family again.
    switch (static_cast<int>(ASM_MODEL::s_base_family))
    {
    case 8:
        m_process_atom_rule = &ASMIO_MIO_SSTL_LVDS_BUFFER_USED::process_atom_lvds_rule_a;
        break;
    case 32:
    case 33:
        m_check_target_atom = true;
        m_wide_standard_table = true;
        m_check_input = true;
        m_process_atom_rule = &ASMIO_MIO_SSTL_LVDS_BUFFER_USED::process_atom_standard_rule;
        break;
    case 45:
        m_wide_standard_table = true;
        m_process_atom_rule = &ASMIO_MIO_SSTL_LVDS_BUFFER_USED::process_atom_standard_rule;
        break;
    case 51:
        m_process_atom_rule = &ASMIO_MIO_SSTL_LVDS_BUFFER_USED::process_atom_lvds_rule_c;
        break;
    case 54:
        m_process_atom_rule = &ASMIO_MIO_SSTL_LVDS_BUFFER_USED::process_atom_standard_rule;
        break;
    default:
        // The object stays, and writes nothing.
        ASMIO_INTERNAL_ERROR_NON_FATAL("Unsupported Family");
        // The pointer must name some rule even for an unsupported family, because process_atom
        // calls through it without a check.
        m_process_atom_rule = &ASMIO_MIO_SSTL_LVDS_BUFFER_USED::process_atom_nothing;
        break;
    }
}

void ASMIO_MIO_SSTL_LVDS_BUFFER_USED::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    (this->*m_process_atom_rule)(atom, streams);
}

void ASMIO_MIO_SSTL_LVDS_BUFFER_USED::process_atom_nothing(CDB_ATOM_NODE*, ASMDB_SETTING_STREAMS&) {}

// Classifies the standard by a fixed table, then lets the family's extra checks turn a true result
// into false, never the reverse. A false result writes nothing, not 0.
void ASMIO_MIO_SSTL_LVDS_BUFFER_USED::process_atom_standard_rule(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long index = resolve_io_index_for_block();
    if (index == -1 || !atom->is_io_pad())
        return;
    const DEV_IO_STANDARD_ENUM io_standard = read_io_standard(atom);
    const int s = io_standard;
    const bool single_ended = in_range(s, 4, 7) || in_range(s, 11, 14) || in(s, {16, 17, 19, 20});
    bool result = false;
    if (m_wide_standard_table)
    {
        // The wide table also accepts 45, 46, 49, 50, 52, 53, 63, 70 to 73, 75 and 76, which the
        // narrow table below rejects. Standard 63 is thus true here and false there, while 62 is
        // true in both.
        if (single_ended)
            result = false;
        else if (in_range(s, 28, 33) || in(s, {45, 46, 49, 50, 52, 53}) || in_range(s, 55, 60) || in(s, {62, 63}) ||
                 in_range(s, 70, 73) || in(s, {75, 76}) || in_range(s, 79, 84) || in_range(s, 95, 97))
            result = true;
        else
            ASMIO_INTERNAL_ERROR("Unknown I/O Standard");
    }
    else
    {
        if (single_ended || in(s, {45, 46, 49, 50, 52, 53, 63}) || in_range(s, 70, 73) || in(s, {75, 76}))
            result = false;
        else if (in_range(s, 28, 33) || in_range(s, 55, 60) || s == 62 || in_range(s, 79, 84) || in_range(s, 95, 97))
            result = true;
        else
        {
            // A standard in neither list, such as 18, is reported and the pad is left unwritten.
            ASMIO_INTERNAL_ERROR_NON_FATAL("Unknown I/O Standard");
            return;
        }
    }
    const ASMDB_ARCH_GROUP_BLOCK_TYPE block_type = get_arch_group()->get_block_type();
    // The atom look-up is made only for a result that is still true. A missing s_caddy_shack
    // counts as no target atom.
    if (m_check_target_atom && result)
        result = ASM_MODEL::s_caddy_shack != nullptr &&
                 ASM_MODEL::s_caddy_shack->get_target_atom(block_type, index, true) != nullptr;
    if (m_check_input)
    {
        if (!result)
            return;
        const bool bool_20 = read_bool_or(atom, CGA_BOOL_20, false);
        // The option needs an input buffer at this index, or CGA_BOOL_20 on the pad in its place.
        // A differential pad must in addition have its output connected.
        if (io_mask(block_type, index).is_set(USAGE_IBUF) || bool_20)
        {
            if (standard_flag(pad_of(atom), io_standard, STD_DIFFERENTIAL) && !output_connected(atom, DB_PAD_OUT))
                result = false;
        }
        else
            result = false;
    }
    if (result)
        mux_select(index, 1, streams);
}

void ASMIO_MIO_SSTL_LVDS_BUFFER_USED::process_atom_lvds_rule_a(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    process_atom_lvds_rule(atom, streams, true);
}

void ASMIO_MIO_SSTL_LVDS_BUFFER_USED::process_atom_lvds_rule_c(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    process_atom_lvds_rule(atom, streams, false);
}

// Computes the value from the standard, then looks for reasons not to write it: the standard
// itself, or a neighbour in the same I/O module. Rule a and rule c differ in the excluded
// standards and in which neighbour they look at.
void ASMIO_MIO_SSTL_LVDS_BUFFER_USED::process_atom_lvds_rule(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams,
                                                             bool rule_a)
{
    const auto gpio = static_cast<ASMDB_ARCH_GROUP_BLOCK_TYPE>(132);
    const auto block = [](int type) { return static_cast<ASMDB_ARCH_GROUP_BLOCK_TYPE>(type); };
    const long b = resolve_io_index_for_block();
    if (b == -1 || !atom->is_io_pad())
        return;
    // An I/O without an input buffer gets an explicit 0. Usage is looked up under block type 132
    // whatever the type of this group.
    if (!io_mask(gpio, b).is_set(USAGE_IBUF))
    {
        mux_select(b, 0, streams);
        return;
    }
    // A pad that feeds an input buffer whose own output goes nowhere is left unwritten. The buffer
    // is fetched only when the pad's output is connected.
    if (output_connected(atom, DB_PAD_OUT) && !output_connected(pad_input_buffer(atom), DB_BUFFER_OUT))
        return;

    DEV_IO_STANDARD_ENUM io_standard = read_io_standard(atom);
    // The standard of a differential pad may be replaced in place here, so it must happen before
    // the value and the exclusion list are worked out from it.
    if (standard_flag(pad_of(atom), io_standard, STD_DIFFERENTIAL))
        pin_model().get_correct_io_standard(atom, io_standard);
    const ASMDB_ARCH_GROUP_BLOCK_TYPE group_block_type = get_arch_group()->get_block_type();
    const int value = pin_model().get_LVDS_SSTL_input_option_setting(io_standard, group_block_type) ? 1 : 0;

    const int s = io_standard;
    bool allowed = true;
    // The exclusion applies only when the group itself is of type 132. Rule a also bars 16 to 21,
    // so standard 17 is refused under rule a and allowed under rule c.
    if (group_block_type == gpio)
        allowed = rule_a ? !(in(s, {4, 6}) || in_range(s, 11, 14) || in_range(s, 16, 21))
                         : !(in(s, {4, 6}) || in_range(s, 11, 14));

    ASMIO_ASSERT(ASM_MODEL::s_die != nullptr);
    const std::int32_t io_index = static_cast<std::int32_t>(b);
    // Stays -1 when the I/O's position in its module has no neighbour to check, and the partner
    // test below is then skipped.
    long partner = -1;
    if (rule_a)
    {
        const ASMDB_ARCH_GROUP_BLOCK_TYPE t = pin_model().get_bcm_block_type_for_io(b, block(269));
        int sub_type = 0;
        const char* map_name = nullptr;
        // The module variant decides which map leads back to a type 132 index, and user family 18
        // names its maps differently: type 269 uses io_4iomodule_to_gpio_a there and
        // io_4iomodule_to_gpio elsewhere. In both switches the sub-index type is the module type
        // plus one.
        if (ASM_MODEL::s_user_family == 18)
        {
            switch (static_cast<int>(t))
            {
            case 269: sub_type = 270; map_name = "io_4iomodule_to_gpio_a"; break;
            case 271: sub_type = 272; map_name = "io_4iomodule_h_to_gpio"; break;
            case 275: sub_type = 276; map_name = "io_4iomodule_vref_h_to_gpio"; break;
            case 468: sub_type = 469; map_name = "io_4iomodule_to_gpio"; break;
            case 470: sub_type = 471; map_name = "io_4iomodule_h_z5_to_gpio"; break;
            default: ASMIO_INTERNAL_ERROR("Unsupported IO BCM ");
            }
        }
        else
        {
            switch (static_cast<int>(t))
            {
            case 269: sub_type = 270; map_name = "io_4iomodule_to_gpio"; break;
            case 271: sub_type = 272; map_name = "io_4iomodule_h_to_gpio_h"; break;
            case 273: sub_type = 274; map_name = "io_4iomodule_vref_to_gpio_vref"; break;
            case 275: sub_type = 276; map_name = "io_4iomodule_vref_h_to_gpio_vref_h"; break;
            default: ASMIO_INTERNAL_ERROR("Unsupported IO BCM ");
            }
        }
        const DWORD io_4iomodule_index = static_cast<DWORD>(pin_model().convert_index(io_index, gpio, t));
        const DWORD io_4iomodule_subindex = static_cast<DWORD>(pin_model().convert_index(io_index, gpio, block(sub_type)));
        // -2 from the index conversion is asserted against before either number is used to choose
        // a neighbour.
        ASMIO_ASSERT(io_4iomodule_index != static_cast<DWORD>(-2));
        ASMIO_ASSERT(io_4iomodule_subindex != static_cast<DWORD>(-2));
        // I/Os at positions 2 and 3 look at position 1 of the same module, with four positions to
        // a module: for module 5 the neighbour is 4 * 5 + 1 = 21, which the map turns into an
        // index of type 132.
        if (io_4iomodule_subindex == 2 || io_4iomodule_subindex == 3)
            partner = ASM_MODEL::s_die->convert_index(4L * static_cast<std::int32_t>(io_4iomodule_index) + 1, map_name);
    }
    else
    {
        const std::int32_t position = pin_model().convert_index(io_index, gpio, block(270));
        // Under rule c positions 1 and 2 look at position 3 instead, so module 5 gives 4 * 5 + 3 =
        // 23.
        if (position == 1 || position == 2)
        {
            const std::int32_t f = pin_model().convert_index(io_index, gpio, block(269));
            partner = ASM_MODEL::s_die->convert_index(4L * f + 3, "io_4iomodule_to_gpio");
        }
    }

    if (partner != -1 && pin_model().exists_io_pad_pointer(gpio, static_cast<std::int32_t>(partner)))
    {
        const CDB_ATOM_NODE* a1_pad = pin_model().get_io_pad_pointer(gpio, static_cast<std::int32_t>(partner));
        const DEV_IO_STANDARD_ENUM partner_standard = read_io_standard(a1_pad);
        // The neighbour blocks the write only if its standard has STD_47, its pad output is
        // connected, and its input buffer has a connected DB_IBUF_BAR_IN terminal. If one of these
        // is missing, allowed keeps its value.
        if (standard_flag(pad_of(a1_pad), partner_standard, STD_47))
        {
            ASMIO_ASSERT(a1_pad->is_io_pad());
            if (output_connected(a1_pad, DB_PAD_OUT))
            {
                const CDB_ATOM_NODE* io_ibuf = pad_input_buffer(a1_pad);
                const CDB_ATOM_ITERM* bar_in = io_ibuf->get_input_term_by_type(DB_IBUF_BAR_IN);
                if (bar_in != nullptr && cdb_is_connected(bar_in))
                    allowed = false;
            }
        }
    }
    // A blocked I/O is left unwritten, unlike one without an input buffer, which was given 0
    // above.
    if (allowed)
        mux_select(b, value, streams);
}
