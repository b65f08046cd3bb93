// The atom phase of the pin model: pin states, usage masks and pads of the I/Os, the checks of
// DDIO, half-rate and configuration atoms, and the queries of masks, pads and pin states.
#include "asmio_atom_facts.h"
#include "asmio_atom_position_auto.h"
#include "asmio_pin_model.h"

#include "asmcc.h"
#include "cga_interface.h"
#include "cut_signal.h"
#include "dbs_translator.h"
#include "quessa_internal_error.h"

#include <string>

using namespace asmio_atom_facts;

namespace
{

using PIN_MODEL_ATOM_PIN_MODEL = ASMIO_MODULAR_IO_PIN_MODEL;

// Both values are cast from plain numbers, so the compiler cannot tell whether they still match
// the enumeration. They must be kept in step with it by hand.
constexpr auto BLOCK_DQS_GROUP = static_cast<ASMDB_ARCH_GROUP_BLOCK_TYPE>(52);
constexpr auto BLOCK_GPIO_IO = static_cast<ASMDB_ARCH_GROUP_BLOCK_TYPE>(132);

constexpr auto CGA_BOOL_DATAOUT_BYPASS = static_cast<CGA_BOOL_DATA_ENUM>(252);

// Turns the integer block types of the position table into the enumeration that put_atom_in_mask
// takes.
ASMDB_ARCH_GROUP_BLOCK_TYPE block(int type) { return static_cast<ASMDB_ARCH_GROUP_BLOCK_TYPE>(type); }

// Every read of an atom setting in the checks below goes through here, so an interface that was
// not set is reported by this assertion instead of at the later call.
const CGA_INTERFACE* cga()
{
    const CGA_INTERFACE* cga_interface = PIN_MODEL_ATOM_PIN_MODEL::s_cga_interface;
    SUITE_ASSERT_TEXT(ASMIO_MODULE_TAG, cga_interface != nullptr, "s_cga_interface != NULL");
    return cga_interface;
}

// The physical implementations of the half-rate DDIO outputs, whose reset and clock enable
// must stay inactive.
bool is_half_rate_ddio_out(DEV_PHYS_IMPL_ENUM phys_impl)
{
    switch (phys_impl)
    {
    case DEV_PHYS_IMPL_HALF_RATE_OUTPUT_LO:
    case DEV_PHYS_IMPL_HALF_RATE_OUTPUT_HI:
    case DEV_PHYS_IMPL_HALF_RATE_OE:
    case DEV_PHYS_IMPL_HALF_RATE_RTENA:
    case DEV_PHYS_IMPL_HALF_RATE_DQSENA:
    case DEV_PHYS_IMPL_HALF_RATE:
        return true;
    default:
        return false;
    }
}

// Runs up to three independent checks: no connected clock if the caller forbids it, one common
// signal on the clock-high, clock-low and mux-select inputs, and constant reset and enable inputs
// for the half-rate implementations.
void check_ddio_out(const CDB_ATOM_NODE* atom, bool forbid_clock)
{
    if (forbid_clock && cdb_is_connected(atom->get_input_term_by_type(DB_CLOCK, 0)))
        ASMIO_INTERNAL_ERROR("did not expect to see connected DB_CLOCK for DDIO_OUT atom");

    const CDB_ATOM_ITERM* clkhi_iterm = atom->get_input_term_by_type(DB_CLKHI, 0);
    const CDB_ATOM_ITERM* clklo_iterm = atom->get_input_term_by_type(DB_CLKLO, 0);
    const CDB_ATOM_ITERM* muxsel_iterm = atom->get_input_term_by_type(DB_MUXSEL, 0);
    // One connected input of the three is enough to require the other two. An atom with none of
    // them connected passes.
    if (cdb_is_connected(clkhi_iterm) || cdb_is_connected(clklo_iterm) || cdb_is_connected(muxsel_iterm))
    {
        ASMIO_ASSERT(::cdb_is_connected(clkhi_iterm) && ::cdb_is_connected(clklo_iterm) &&
                     ::cdb_is_connected(muxsel_iterm));
        const CUT_SIGNAL clkhi_sig(clkhi_iterm);
        const CUT_SIGNAL clklo_sig(clklo_iterm);
        const CUT_SIGNAL muxsel_sig(muxsel_iterm);
        // Comparing clock-high with each of the other two is enough to show that all three carry
        // the same signal.
        ASMIO_ASSERT((clkhi_sig.is_equal_to(clklo_sig)) && (clkhi_sig.is_equal_to(muxsel_sig)));
    }

    const DEV_PHYS_IMPL_ENUM phys_impl = read_phys_impl(static_cast<unsigned>(atom->get_location_index()));
    if (is_half_rate_ddio_out(phys_impl))
    {
        const CDB_ATOM_ITERM* spreset_iterm = atom->get_input_term_by_type(DB_SRESET, 0);
        // A connected reset must be a constant at its inactive level. If it is active high,
        // is_gnd() must be true, so GND passes and VCC fails; if it is active low, only VCC
        // passes.
        ASMIO_ASSERT(!cdb_is_connected(spreset_iterm) ||
                     (spreset_iterm->is_vcc_or_gnd() && (spreset_iterm->is_gnd() == atom->is_active_high(DB_SRESET))));
        const CDB_ATOM_ITERM* ce_iterm = atom->get_input_term_by_type(DB_CLOCK_ENABLE, 0);
        // The enable must be a constant at its active level, so that the register is always
        // clocked. Active high needs VCC and active low needs GND, the reverse of the reset test
        // above.
        ASMIO_ASSERT(!cdb_is_connected(ce_iterm) ||
                     (ce_iterm->is_vcc_or_gnd() && (ce_iterm->is_vcc() == atom->is_active_high(DB_CLOCK_ENABLE))));
    }
}

// Applies only to atoms with the data-out bypass turned on. It follows two inputs back to their
// drivers and requires a DQS configuration atom behind the bypass control and an input buffer
// behind the direct input.
void check_half_rate_input(const CDB_ATOM_NODE* atom)
{
    bool dataout_bypass = false;
    // The return value says whether the setting could be read and is separate from the setting
    // itself: an unreadable value is an error, while a readable false just ends the check.
    if (!cga()->get_bool_data(atom, CGA_BOOL_DATAOUT_BYPASS, &dataout_bypass))
        ASMIO_INTERNAL_ERROR("Illegal dataout bypass value");
    if (!dataout_bypass)
        return;

    const CDB_ATOM_ITERM* dataout_bypass_iterm = atom->get_input_term_by_type(DB_DATAOUT_BYPASS, 0);
    ASMIO_ASSERT(cdb_is_connected(dataout_bypass_iterm));
    const CDB_ATOM_OTERM* dqs_config_oterm = dataout_bypass_iterm->get_source(TRAVERSAL);
    ASMIO_ASSERT(dqs_config_oterm != NULL);
    ASMIO_ASSERT(dqs_config_oterm->get_any_usage_as() == DB_ENA_DATAOUT_BYPASS);
    ASMIO_ASSERT((dqs_config_oterm->get_my_node())->is_dqs_config());

    const CDB_ATOM_ITERM* direct_in_iterm = atom->get_input_term_by_type(DB_DIRECT_IN, 0);
    ASMIO_ASSERT(cdb_is_connected(direct_in_iterm));
    const CDB_ATOM_OTERM* io_ibuf_oterm = direct_in_iterm->get_source(TRAVERSAL);
    ASMIO_ASSERT(io_ibuf_oterm != NULL);
    ASMIO_ASSERT(io_ibuf_oterm->get_any_usage_as() == DB_BUFFER_OUT);
    ASMIO_ASSERT((io_ibuf_oterm->get_my_node())->is_io_ibuf());
    // The direct input must also arrive without inversion. The bypass control above has no such
    // condition.
    ASMIO_ASSERT(!direct_in_iterm->is_inverted());
}

// The outputs of a DQS configuration atom that drive one scan chain each.
bool is_single_fanout_dqs_config_output(int port)
{
    switch (port)
    {
    case 531:
    case 536:
    case 537:
    case 538:
    case 557:
    case 559:
        return true;
    default:
        return false;
    }
}

// Checks that the enhanced mode is allowed for the base family, then walks the outputs of the atom
// to check its scan chain connections.
void check_config_atom(const CDB_ATOM_NODE* atom)
{
    bool enhanced_mode_allowed = false;
    switch (static_cast<int>(PIN_MODEL_ATOM_PIN_MODEL::s_base_family))
    {
    // These families skip all the checks, including those of the scan chain.
    case 8:
    case 51:
        return;
    case 32:
    case 33:
    case 54:
        enhanced_mode_allowed = true;
        break;
    // This family goes through the same checks as the group above, but enhanced_mode_allowed stays
    // false, so an atom with the mode turned on fails.
    case 55:
        break;
    default:
        ASMIO_INTERNAL_ERROR("Unsupported Family");
    }
    bool enhanced_mode = false;
    // The setting is read even for families that allow the mode, so an atom whose setting cannot
    // be read is rejected there too.
    if (!cga()->get_bool_data(atom, CGA_BOOL_ENHANCED_MODE, &enhanced_mode))
        ASMIO_INTERNAL_ERROR("Illegal DQS_CONFIG / IO_CONFIG atom found");
    if (!enhanced_mode_allowed)
        ASMIO_ASSERT(!enhanced_mode);

    for (CDB_ATOM_OTERM_ITERATOR it = atom->begin_oterm(); it != atom->end_oterm(); ++it)
    {
        const CDB_ATOM_OTERM* scan_chain_output = *it;
        ASMIO_ASSERT(scan_chain_output != NULL);
        const DB_OUTPUT_PORT_TYPE out_port = scan_chain_output->get_any_usage_as();
        // DB_DATA_OUT is exempt from the inversion and direct connection rules, and an unconnected
        // output has no path to check.
        if (out_port != DB_DATA_OUT && asm_is_connected(scan_chain_output))
        {
            for (const CDB_ATOM_ITERM* fanout : scan_chain_output->get_fanouts())
            {
                const CDB_ATOM_NODE* dest_node = fanout->get_my_node();
                ASMIO_ASSERT(dest_node != NULL);
                // The message names both ports and the destination's atom type, location and
                // physical implementation, because the error ends the check at the first inverted
                // path.
                if (fanout->is_inverted())
                {
                    const unsigned dest_gid = static_cast<unsigned>(dest_node->get_location_index());
                    const DEV_PHYS_IMPL_ENUM dest_phys_impl = read_dest_phys_impl(dest_gid);
                    const std::string text = "found illegal scan chain inversion on path: " +
                                             DBS_TRANSLATOR::get_debug_string_name(out_port) + " --> " +
                                             DBS_TRANSLATOR::get_debug_string_name(fanout->get_any_usage_as()) +
                                             " (" + DBS_TRANSLATOR::get_debug_string_name(dest_node->get_atom_type()) +
                                             ", " + dstr_get_debug_string(dest_node->get_location_element()) + ", " +
                                             dstr_get_debug_string(dest_phys_impl) + ")";
                    asmio_debug_print("%s\n", text.c_str());
                    ASMIO_INTERNAL_ERROR(text.c_str());
                }
                ASMIO_ASSERT(asm_is_direct_connection(atom, fanout));
            }
        }
        // This stands outside the condition above, so it is tested for unconnected outputs as
        // well. No fanout or one fanout passes; two fail.
        if (atom->is_dqs_config() && is_single_fanout_dqs_config_output(out_port))
            ASMIO_ASSERT(scan_chain_output->has_fanout_less_than(2));
    }
}

}  // namespace

// Records one atom in the usage mask of one I/O and, if the atom is a pad, keeps its pointer as
// well. The masks and pads read by the queries at the end are filled here.
void ASMIO_MODULAR_IO_PIN_MODEL::put_atom_in_mask(ASMDB_ARCH_GROUP_BLOCK_TYPE block_type, std::int32_t io_index,
                                                  CDB_ATOM_NODE* atom)
{
    if (block_type == 0)
        ASMIO_INTERNAL_ERROR("Illegal function call");
    const DEV_PHYS_IMPL_ENUM phys_impl = read_phys_impl(static_cast<unsigned>(atom->get_location_index()));

    // ASMIO_USAGE_END serves as the "no usage" value: if it is still there after get_io_type, the
    // atom cannot be placed in a mask.
    ASMIO_IO_USAGE_ENUM usage = ASMIO_USAGE_END;
    get_io_type(atom, usage);
    if (usage == ASMIO_USAGE_END)
    {
        const std::string text = "IO atom type " + DBS_TRANSLATOR::get_debug_string_name(atom->get_atom_type()) +
                                 ", dev type " + dstr_get_debug_string(atom->get_location_element()) +
                                 ", phys impl " + dstr_get_debug_string(phys_impl) + " not yet supported";
        ASMIO_INTERNAL_ERROR(text.c_str());
    }

    // Every check comes before the first change, so a failed atom leaves its I/O as it was.
    if (usage == ASMIO_PAD)
    {
        // The lookup uses find because operator[] would add an empty entry for the block before
        // the check is done. A second pad on the same I/O fails, while other usages have no such
        // limit.
        auto pad_vec = m_index_to_pad.find(block_type);
        if (pad_vec != m_index_to_pad.end())
            SUITE_ASSERT_TEXT(ASMIO_MODULE_TAG, pad_vec->second.count(io_index) == 0, "pad_iter == pad_vec->end()");
    }
    // operator[] creates the entries of the block and the I/O on first use, so exists_io_mask
    // turns true for an I/O with its first recorded atom.
    m_index_to_atom[block_type][io_index].set(usage);
    if (usage == ASMIO_PAD)
        m_index_to_pad[block_type][io_index] = atom;
}

// Expects the static s_*_index members to describe this atom already, with -1 for those that do
// not apply. The position is recorded first, and the checks by atom type follow even if no index
// was set.
void ASMIO_MODULAR_IO_PIN_MODEL::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& /*streams*/)
{
    ASMIO_ASSERT(atom != NULL);

    // 1, 2: the atom's position.
    for (const ASMIO_ATOM_POSITION& position : asmio_atom_positions)
    {
        // The table holds pointers to the static indices, so this reads the current value for each
        // atom. The first entry that is not -1 is handled and ends the loop, which makes the table
        // order a priority.
        const long index = *position.index;
        if (index == -1)
            continue;
        // The addresses are compared, not the values, since two different indices may hold the
        // same number. A DQS group index is not an I/O index, so it is converted by trying
        // BLOCK_HIO, BLOCK_VIO and BLOCK_GPIO_IO in turn until one gives something other than -1.
        // This branch leaves the pin states untouched.
        if (position.index == &s_dqs_index)
        {
            ASMDB_ARCH_GROUP_BLOCK_TYPE io_block = BLOCK_HIO;
            std::int32_t io_index = convert_index(static_cast<std::int32_t>(index), BLOCK_DQS_GROUP, BLOCK_HIO);
            if (io_index == -1)
            {
                io_block = BLOCK_VIO;
                io_index = convert_index(static_cast<std::int32_t>(index), BLOCK_DQS_GROUP, BLOCK_VIO);
            }
            if (io_index == -1)
            {
                io_block = BLOCK_GPIO_IO;
                io_index = convert_index(static_cast<std::int32_t>(index), BLOCK_DQS_GROUP, BLOCK_GPIO_IO);
            }
            ASMIO_ASSERT(io_index != -1);
            put_atom_in_mask(io_block, io_index, atom);
            break;
        }

        // The pin list of the block must already exist and contain this index; the lookup never
        // adds a pin.
        auto block_iter = m_pin_type_list.find(position.pin_list);
        ASMIO_ASSERT(block_iter != this->m_pin_type_list.end());
        PIN_LIST* pin_list = &block_iter->second;
        auto elem_iter = pin_list->find(static_cast<std::uint32_t>(index));
        ASMIO_ASSERT(elem_iter != pin_list->end());
        const IO_PIN_TYPE pin_type = elem_iter->second;
        const bool listed_first = position.index == &s_hsio_index || position.index == &s_miio_index ||
                                  position.index == &s_clkn_index;
        // Both branches accept the same two states and differ only in the order of the comparison.
        // USED is accepted because several atoms can belong to one pin.
        if (listed_first)
            ASMIO_ASSERT((pin_type == USED) || (pin_type == UNUSED));
        else
            ASMIO_ASSERT((pin_type == UNUSED) || (pin_type == USED));
        // One position may count for several block types, so the atom enters the mask of each of
        // them under the same index.
        for (int i = 0; i < position.mask_count; ++i)
            put_atom_in_mask(block(position.mask_block_types[i]), static_cast<std::int32_t>(index), atom);
        // The state changes only after the masks have been updated, so a pin is not marked for an
        // atom that was refused there.
        elem_iter->second = USED;
        if (position.index == &s_hsio_index)
            cache_inversion_on_clock_to_oe_ff(atom, static_cast<unsigned long>(s_hsio_index));
        break;
    }

    // 3: output phase alignment.
    if (atom->is_output_phase_alignment())
    {
        // The alignment is processed per DQS group. Without a group index of its own, the atom
        // gets one converted from the first I/O index that is set. Only that one is tried: if
        // s_hio_index is set but converts to -1, s_vio_index is not consulted and the assertion
        // fails.
        long dqs_index = s_dqs_index;
        if (dqs_index == -1)
        {
            if (s_hio_index != -1)
                dqs_index = convert_index(static_cast<std::int32_t>(s_hio_index), BLOCK_HIO, BLOCK_DQS_GROUP);
            else if (s_vio_index != -1)
                dqs_index = convert_index(static_cast<std::int32_t>(s_vio_index), BLOCK_VIO, BLOCK_DQS_GROUP);
            else if (s_hsio_index != -1)
                dqs_index = convert_index(static_cast<std::int32_t>(s_hsio_index), BLOCK_GPIO_IO, BLOCK_DQS_GROUP);
        }
        ASMIO_ASSERT(dqs_index != -1);
        process_output_phase_alignment(atom, static_cast<unsigned long>(dqs_index));
    }

    // 4-6: DDIO outputs, half-rate inputs, configuration atoms.
    if (atom->is_ddio_out())
        check_ddio_out(atom, m_forbid_ddio_out_clock);
    if (atom->is_half_rate_input())
        check_half_rate_input(atom);
    if (atom->is_io_config() || atom->is_dqs_config())
        check_config_atom(atom);

    // 7: the leveling multiplexer of base family 51.
    if (static_cast<int>(s_base_family) == 51 && (s_gpio_index != -1 || s_dqs_index != -1))
    {
        ASMIO_MODULAR_IO_PIN_MODEL* model = s_modular_io_pin_model;
        ASMIO_ASSERT(model != NULL);
        ASMIO_IO_USAGE_ENUM usage = ASMIO_USAGE_END;
        model->get_io_type(atom, usage);
        // For this family a half-rate input is refused even if it passed check_half_rate_input
        // above.
        if (usage == ASMIO_HALF_RATE_INPUT)
            ASMIO_INTERNAL_ERROR("Detected unsupported input half rate atom.");
        // The first two usages count for any atom type, while the FIFO control usages count only
        // together with the matching DDIO output or flip-flop atom.
        if (usage == ASMIO_DDIO_OUT_DQSENA || usage == ASMIO_IO_CLK_DIV ||
            (atom->is_ddio_out() && usage == ASMIO_DDIO_OUT_FIFO_CTRL) ||
            (atom->is_ff() && usage == ASMIO_FF_FIFO_CTRL))
            compute_w5_leveling_mux_usage_cache(atom);
    }
}

// False covers both an unknown block type and an I/O without recorded atoms. Callers need this
// answer before get_io_mask, which asserts in either case.
bool ASMIO_MODULAR_IO_PIN_MODEL::exists_io_mask(ASMDB_ARCH_GROUP_BLOCK_TYPE block_type, std::int32_t io_index) const
{
    auto iter = m_index_to_atom.find(block_type);
    return iter != m_index_to_atom.end() && iter->second.count(io_index) != 0;
}

void ASMIO_MODULAR_IO_PIN_MODEL::get_io_mask(ASMDB_ARCH_GROUP_BLOCK_TYPE block_type, std::int32_t io_index,
                                             ASMIO_IO_USAGE_MASK& mask) const
{
    auto iter = m_index_to_atom.find(block_type);
    ASMIO_ASSERT(iter != this->m_index_to_atom.end());
    const auto* map = &iter->second;
    auto map_iter = map->find(io_index);
    ASMIO_ASSERT(map_iter != map->end());
    // The caller receives a copy, so atoms recorded later do not show up in it.
    mask = map_iter->second;
}

bool ASMIO_MODULAR_IO_PIN_MODEL::exists_io_pad_pointer(ASMDB_ARCH_GROUP_BLOCK_TYPE block_type,
                                                       std::int32_t io_index) const
{
    auto iter = m_index_to_pad.find(block_type);
    return iter != m_index_to_pad.end() && iter->second.count(io_index) != 0;
}

// Returns the pointer stored by put_atom_in_mask, not a copy of the atom. The I/O must have a pad,
// which exists_io_pad_pointer can tell beforehand.
CDB_ATOM_NODE* ASMIO_MODULAR_IO_PIN_MODEL::get_io_pad_pointer(ASMDB_ARCH_GROUP_BLOCK_TYPE block_type,
                                                              std::int32_t io_index) const
{
    auto iter = m_index_to_pad.find(block_type);
    ASMIO_ASSERT(iter != this->m_index_to_pad.end());
    const auto* cache = &iter->second;
    auto cache_iter = cache->find(io_index);
    ASMIO_ASSERT(cache_iter != cache->end());
    return cache_iter->second;
}

// Counts the pins of the block whatever their state. A block type without a list is an error, not
// a size of zero.
std::uint32_t ASMIO_MODULAR_IO_PIN_MODEL::get_pin_type_list_size(ASMDB_ARCH_GROUP_BLOCK_TYPE block_type) const
{
    if (block_type == 0)
        ASMIO_INTERNAL_ERROR("Illegal function call");
    auto iter = m_pin_type_list.find(block_type);
    ASMIO_ASSERT(iter != this->m_pin_type_list.end());
    return static_cast<std::uint32_t>(iter->second.size());
}

// The tolerant lookup: an unknown block type gives null instead of an assertion. The result points
// into the model itself, so pins that process_atom marks as USED later are seen through it.
const ASMIO_FLAT_MAP<std::uint32_t, ASMIO_MODULAR_IO_PIN_MODEL::IO_PIN_TYPE>* ASMIO_MODULAR_IO_PIN_MODEL::find_pin_types(
    ASMDB_ARCH_GROUP_BLOCK_TYPE block_type) const
{
    auto iter = m_pin_type_list.find(block_type);
    return iter != m_pin_type_list.end() ? &iter->second : nullptr;
}

// Gives the caller a separate ordered copy of the pin states, which later atoms do not change.
// Anything already in the map is dropped.
void ASMIO_MODULAR_IO_PIN_MODEL::get_pin_types(ASMDB_ARCH_GROUP_BLOCK_TYPE block_type,
                                               std::map<std::uint32_t, IO_PIN_TYPE>& pin_types) const
{
    if (block_type == 0)
        ASMIO_INTERNAL_ERROR("Illegal function call");
    auto iter = m_pin_type_list.find(block_type);
    ASMIO_ASSERT(iter != this->m_pin_type_list.end());
    pin_types.clear();
    // The end hint makes each insertion cheap when the indices arrive in ascending order. In any
    // other order the result is still correct, only slower to build.
    for (const auto& [io_index, pin_type] : iter->second)
        pin_types.emplace_hint(pin_types.end(), io_index, pin_type);
}
