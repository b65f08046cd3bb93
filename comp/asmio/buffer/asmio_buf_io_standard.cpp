// The I/O-standard setting of a pad (the value the group's DIRT stores for its standard) and
// the IOCSR input-buffer class of its standard.
#include "asmio_buf.h"
#include "asmio_buf_facts.h"

#include "acf_manager.h"
#include "asmcc.h"
#include "asmio_end_of_phase.h"
#include "cdb_chip_db_entry.h"
#include "cfg.h"
#include "cut_atom_io.h"
#include "quessa_internal_error.h"

using namespace asmio_buf;

// Settles by family which block type the end-of-phase walk uses and which extra tests process_atom
// applies. The walk type is kept apart from the group's own block type because the two can differ,
// as in the mapping for families 32 and 33.
ASMIO_MIO_SELECT_IOST_DIRT::ASMIO_MIO_SELECT_IOST_DIRT(const ASMDB_ARCH_GROUP_BASE* group) : ASM_ARCH_GROUP(group)
{
    // When on, find_dirt_io_standard_setting looks up a bus LVDS standard under the entry of
    // DIFF_SSTL_2_I.
    m_enable_oct_rd_for_blvds = cfg_is_on("enable_oct_rd_for_blvds", false);
    switch (static_cast<int>(ASM_MODEL::s_base_family))
    {
    case 14:
    case 47:
        // Lets process_atom accept a pin used only as an output. Elsewhere such a pad is passed
        // over unless its boolean 20 is set.
        m_obuf_only = true;
        m_io_block_type = group->get_block_type();
        break;
    case 45:
    case 54:
    case 55:
        m_io_block_type = group->get_block_type();
        m_check_oct_calibration = true;
        break;
    case 32:
    case 33:
        switch (static_cast<int>(group->get_block_type()))
        {
        case 144: m_io_block_type = static_cast<ASMDB_ARCH_GROUP_BLOCK_TYPE>(60); break;
        case 145: m_io_block_type = static_cast<ASMDB_ARCH_GROUP_BLOCK_TYPE>(61); break;
        case 146: m_io_block_type = static_cast<ASMDB_ARCH_GROUP_BLOCK_TYPE>(132); break;
        // Types 178 to 180 walk the same block types as 144 to 146, so 144 and 178 both give 60,
        // but they also turn on the pad-pair test that can withhold a value in process_atom.
        case 178: m_io_block_type = static_cast<ASMDB_ARCH_GROUP_BLOCK_TYPE>(60); m_check_pad_pair = true; break;
        case 179: m_io_block_type = static_cast<ASMDB_ARCH_GROUP_BLOCK_TYPE>(61); m_check_pad_pair = true; break;
        case 180: m_io_block_type = static_cast<ASMDB_ARCH_GROUP_BLOCK_TYPE>(132); m_check_pad_pair = true; break;
        default: ASMIO_INTERNAL_ERROR("Unknown Blek Form Block Type");
        }
        m_check_oct_calibration = true;
        m_check_target_atom = true;
        break;
    default:
        ASMIO_INTERNAL_ERROR_NON_FATAL("Unsupported Family");
        break;
    }
}

// Works in stages whose order matters: drop pads that are of no concern, fix the standard to read,
// decide whether to write, look up the value, let a reserved pin replace it, apply the family's
// vetoes, and only then report an unknown standard or write.
void ASMIO_MIO_SELECT_IOST_DIRT::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long index = resolve_io_index_for_block();
    if (index == -1 || !atom->is_io_pad())
        return;
    const ASMDB_ARCH_GROUP_BLOCK_TYPE block_type = get_arch_group()->get_block_type();
    const auto mask = io_mask(block_type, index);
    const bool has_ibuf = mask.is_set(USAGE_IBUF);
    const bool obuf_only = m_obuf_only && mask.is_set(USAGE_OBUF) && !has_ibuf;
    const bool bool_20 = read_bool_or(atom, CGA_BOOL_20, false);
    if (!has_ibuf && !bool_20 && !obuf_only)
        return;
    CDB_ATOM_NODE* pad_atom = pin_model().get_io_pad_pointer(block_type, static_cast<std::int32_t>(index));

    DEV_IO_STANDARD_ENUM io_standard = read_io_standard(atom);
    // The standard the user assigned: a refusal names it beside whatever stands in for it below.
    const DEV_IO_STANDARD_ENUM assigned_standard = io_standard;
    // An output-only pin of an SSTL/HSTL-class standard, differential ones included, is set as
    // the plain standard of its voltage; what follows reads the data of that one, so that a
    // differential standard's wait for its input buffer does not leave the pin without a value.
    if (obuf_only && pin_model().check_for_xstl_standard(io_standard))
        pin_model().get_lvttl_io_standard(io_standard);
    const DEV_PAD* pad = pad_of(atom);
    const bool pad_72 = pad_flag(pad, DEV_PAD_BOOL_72);
    // Read before get_correct_io_standard may replace the standard, so both flags describe the one
    // that stood before that step.
    const bool is_differential = standard_flag(pad, io_standard, STD_DIFFERENTIAL);
    const bool standard_47 = standard_flag(pad, io_standard, STD_47);

    const ASSIGNMENT_821 pad_option = read_option_821(pad_atom);
    const ASSIGNMENT_821 ibuf_option = read_option_821(ASM_MODEL::s_cut_io_util != nullptr
                                                   ? ASM_MODEL::s_cut_io_util->get_input_buffer(pad_atom)
                                                   : nullptr);
    // The pad's own assignment has to exist; after that either "on" is enough. A pad set to off
    // with its input buffer set to on gives true, while an assignment on the buffer alone gives
    // false.
    const bool input_unused_assigned = pad_option.exists && (pad_option.on || ibuf_option.on);

    bool write = false;
    // A differential pad gets a value only when its output feeds an input buffer; otherwise
    // `write` stays false. Any other pad needs just its usage.
    if (is_differential)
    {
        if (output_connected(atom, DB_PAD_OUT))
        {
            write = true;
            // Not null here, since output_connected has just made the same test on the same port.
            const CDB_ATOM_NODE* io_ibuf = pad_input_buffer(atom);
            const CDB_ATOM_OTERM* ibuf_oterm = io_ibuf->get_output_term_by_type(DB_BUFFER_OUT);
            // "Input unused" is the user's word, the connection the design's: when they
            // disagree the user is told, and the pad gets no setting.
            if (input_unused_assigned && ibuf_oterm != nullptr && cdb_is_connected(ibuf_oterm))
            {
                asmio_buf_post_input_unused_but_driven_error(atom->get_instance_name().get_short_hpath(0));
                return;
            }
        }
    }
    else
        write = obuf_only || has_ibuf;

    // Done after the input-buffer decision but before the lookup, so the DIRT is searched for the
    // standard this leaves in io_standard.
    if (standard_47)
        pin_model().get_correct_io_standard(atom, io_standard);
    int dirt_value = 0;
    // A miss is only remembered here. It becomes an error further down if the pin is to be written
    // and is not reserved, because a reserved pin does not use the looked-up value.
    const bool known_standard =
        find_dirt_io_standard_setting(get_arch_group(), io_standard, m_enable_oct_rd_for_blvds, dirt_value);
    unsigned value = static_cast<unsigned>(dirt_value);

    const int reserved_type = read_reserved_type(atom);
    const bool reserved =
        reserved_type == 3 || (m_check_oct_calibration && is_oct_calibration_ibuf(atom, 385, 386));
    if (reserved)
        value = m_reserved_value;

    // For the pad-pair block types a pad keeps its write only with pad datum 72 and standard datum
    // 47 both set. This and the next test stand before the error below, so a pin that would get no
    // value anyway raises no complaint about its standard.
    if (m_check_pad_pair && !(pad_72 && standard_47))
        write = false;
    // For these families an I/O without a target atom is left unwritten, as is every I/O when
    // there is no s_caddy_shack to ask.
    if (m_check_target_atom &&
        (ASM_MODEL::s_caddy_shack == nullptr || ASM_MODEL::s_caddy_shack->get_target_atom(block_type, index, true) == nullptr))
        write = false;
    // The standard is the design's: one the device's information does not know is the user's
    // error, and the pad gets no setting.
    if (write && !known_standard && !reserved)
    {
        asmio_buf_post_unsupported_io_standard_error(atom->get_instance_name().get_short_hpath(0), assigned_standard,
                                                     io_standard);
        return;
    }
    if (write)
        mux_select(index, static_cast<int>(value), streams);
}

// Gives VREF pins their fixed value. Used, unused and unbonded pins are passed over, so a used pin
// keeps what process_atom chose, including its choice to write nothing.
void ASMIO_MIO_SELECT_IOST_DIRT::process_end_of_phase(ASMDB_SETTING_STREAMS& streams)
{
    asmio_walk_pin_types(m_io_block_type, [&](std::uint32_t io_index, ASMIO_MODULAR_IO_PIN_MODEL::IO_PIN_TYPE pin_type) {
        switch (pin_type)
        {
        case ASMIO_MODULAR_IO_PIN_MODEL::VREF:
            mux_select(io_index, static_cast<int>(m_vref_value), streams);
            return true;
        case ASMIO_MODULAR_IO_PIN_MODEL::UNBONDED:
        case ASMIO_MODULAR_IO_PIN_MODEL::UNUSED:
        case ASMIO_MODULAR_IO_PIN_MODEL::USED:
            return true;
        default:
            ASMIO_INTERNAL_ERROR_NON_FATAL("Unhandled pin type");
            return false;
        }
    });
}

ASMIO_MIO_INPUT_BUFFER_IOCSR_STD::ASMIO_MIO_INPUT_BUFFER_IOCSR_STD(const ASMDB_ARCH_GROUP_BASE* group)
    : ASM_ARCH_GROUP(group), m_io_block_type(group->get_block_type()),
      m_soc_overrides(cfg_is_on("enable_cs_and_cke_overides_for_soc", false))
{
}

int ASMIO_MIO_INPUT_BUFFER_IOCSR_STD::query_end_of_phase() { return asmio_query_end_of_phase(); }

// Starts from 3 and departs from it only for a pad that is used as an input and whose output is
// connected. Unlike the class above, it writes a value for every pad that has an index.
void ASMIO_MIO_INPUT_BUFFER_IOCSR_STD::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long index = resolve_io_index_for_block();
    if (index == -1 || !atom->is_io_pad())
        return;
    int value = 3;
    if (io_mask(m_io_block_type, index).is_set(USAGE_IBUF) && output_connected(atom, DB_PAD_OUT))
    {
        DEV_IO_STANDARD_ENUM io_standard = read_io_standard(atom);
        // Only a differential standard is passed through get_correct_io_standard; a single-ended
        // one is used as read.
        if (standard_flag(pad_of(atom), io_standard, STD_DIFFERENTIAL))
            pin_model().get_correct_io_standard(atom, io_standard);
        value = static_cast<int>(pin_model().get_io_input_buffer_control_setting(io_standard));
    }
    // Comes last so that a reserved pin or a calibration input falls back to 3 whatever its
    // standard gave. The -1 stands in for a second port, as only one is looked for here.
    if (read_reserved_type(atom) == 3 || is_oct_calibration_ibuf(atom, 5498, -1))
        value = 3;
    mux_select(index, value, streams);
    // Keeps the end-of-phase walk from replacing this value with an SoC override.
    m_written_indexes.insert(index);
}

void ASMIO_MIO_INPUT_BUFFER_IOCSR_STD::process_end_of_phase(ASMDB_SETTING_STREAMS& streams)
{
    asmio_walk_pin_types(m_io_block_type, [&](std::uint32_t io_index, ASMIO_MODULAR_IO_PIN_MODEL::IO_PIN_TYPE pin_type) {
        // Relies on the order of the enumerators: a pin type numbered above VREF counts as
        // unhandled.
        if (pin_type > ASMIO_MODULAR_IO_PIN_MODEL::VREF)
        {
            ASMIO_INTERNAL_ERROR_NON_FATAL("Unhandled pin type");
            return false;
        }
        // With the switch off the walk writes nothing, and a pin that had a pad atom is never
        // overridden.
        if (!m_soc_overrides || m_written_indexes.count(io_index) != 0)
            return true;
        // Preset to the illegal id. If the lookup leaves it so, asmio_get_soc_pad_override stops
        // with a fatal error on an SoC device.
        std::uint32_t location_id = static_cast<std::uint32_t>(-1);
        pin_model().look_up_io_gid(m_io_block_type, static_cast<std::int32_t>(io_index), location_id);
        int override_value = 0;
        // Only the yes or no counts here: the pin gets 3 whichever pull strengths override_value
        // carries.
        if (asmio_get_soc_pad_override(location_id, ASM_MODEL::s_ddb_proxy, override_value))
        {
            mux_select(io_index, 3, streams);
            asmio_debug_print("SoC DDR Overide for pin %d", static_cast<int>(io_index));
        }
        return true;
    });
}
