// The output drive of an I/O: pull-up and pull-down strengths packed into one drive value, or
// written apart, and the default drive of pins without atoms.  The drive of chosen pins can be
// forced from switches.
#include "asmio_buf.h"
#include "asmio_buf_facts.h"

#include "asmio_end_of_phase.h"
#include "cdb_chip_db_entry.h"
#include "cfg.h"
#include "quessa_internal_error.h"

#include <optional>

using namespace asmio_buf;

namespace
{

constexpr auto CGA_ENUM_OCT_TYPE_ID = CGA_ENUM_OCT_TYPE;

// The switches of the forced drive.
constexpr const char* FORCE_SWITCH = "asm_force_drive_strength";
constexpr const char* FORCE_PINS_SWITCH = "asm_force_drive_strength_pins";
constexpr const char* FORCE_PU_SWITCH = "asm_force_drive_strength_pu_value";
constexpr const char* FORCE_PD_SWITCH = "asm_force_drive_strength_pd_value";

// The chip's configuration of an unused pad at a location.
int unused_pad_config(std::uint32_t location_id)
{
    // Without a chip or pad information the answer is 0. The caller compares with 3, so such a pad
    // does not get the default drive on account of its configuration.
    if (ASM_MODEL::s_chip == nullptr || ASM_MODEL::s_ddb_proxy == nullptr ||
        ASM_MODEL::s_ddb_proxy->get_pad_info() == nullptr)
        return 0;
    // The chip keeps its configuration by pad id, so the global id of the location is translated
    // first.
    const int pad_id = ASM_MODEL::s_ddb_proxy->get_pad_info()->get_pad_id_by_global_id(static_cast<int>(location_id));
    return ASM_MODEL::s_chip->get_config_at_unused_pad(pad_id);
}

}  // namespace

// ---- Drive strength ----

ASMIO_MIO_SET_DRIVE_STRENGTH::ASMIO_MIO_SET_DRIVE_STRENGTH(const ASMDB_ARCH_GROUP_BASE* group)
    : ASM_ARCH_GROUP(group), m_io_block_type(group->get_block_type())
{
    // The family fixes the drive of pins without atoms. For family 51, 65535 is strength 255 in
    // both directions under the packing used below: 255 | 255 << 8. Only family 8 writes zeros at
    // the end of the phase, and the glitch switch turns that off for unused and unwritten pins but
    // not for VREF pins.
    switch (static_cast<int>(ASM_MODEL::s_base_family))
    {
    case 8:
        m_default_drive = 255;
        m_zero_vref_pins = true;
        m_zero_unused_pins = !cfg_is_on("asmio_reproduce_glitch_before_usermode", false);
        break;
    case 51:
        m_default_drive = 65535;
        break;
    default:
        ASMIO_INTERNAL_ERROR("Unsupported Family");
    }
    m_soc_overrides = cfg_is_on("enable_cs_and_cke_overides_for_soc", false);
}

int ASMIO_MIO_SET_DRIVE_STRENGTH::query_end_of_phase() { return asmio_query_end_of_phase(); }

// Must follow every drive written from an atom. process_end_of_phase reads the first record to
// find used pins that still need a 0, and the second to keep SoC overrides away from pins already
// set. The first is kept only when zeros are to be written.
void ASMIO_MIO_SET_DRIVE_STRENGTH::record_written(long index)
{
    if (m_zero_unused_pins)
        m_written_by_atom[index] = 1;
    m_written_indexes.insert(index);
}

// Returns true only when a forced value was written. Every false, including the one after a bad
// switch value, sends the pin on to the normal calculation in process_atom.
bool ASMIO_MIO_SET_DRIVE_STRENGTH::write_forced_drive(CDB_ATOM_NODE* atom, long index, ASMDB_SETTING_STREAMS& streams)
{
    if (ASM_MODEL::s_base_family != 51)
    {
        // The switch is the user's: said once, and the pins keep their normal drive.
        if (!m_force_family_reported)
            asmio_buf_post_forced_drive_strength_family_error(ASM_MODEL::s_base_family);
        m_force_family_reported = true;
        return false;
    }
    if (index == -1 || !atom->is_io_obuf())
        return false;
    const CDB_ATOM_NODE* pad = io_pad_atom(get_arch_group()->get_block_type(), index, atom);
    // The list names pins, so the name compared is that of the pad and not of the output buffer
    // being processed.
    if (!asmio_buf_list_names_pin(cfg_get_value(FORCE_PINS_SWITCH), pad->get_instance_name().get_short_hpath(0)))
        return false;
    const std::string pu_text = cfg_get_value(FORCE_PU_SWITCH);
    const std::string pd_text = cfg_get_value(FORCE_PD_SWITCH);
    int pullup_strength = 0;
    int pulldown_strength = 0;
    // Both switches are read before giving up, so two bad values are both reported for the same
    // pin.
    bool valid = true;
    if (!asmio_buf_read_forced_strength(pu_text, pullup_strength))
    {
        asmio_buf_post_forced_strength_value_error(FORCE_PU_SWITCH, pu_text);
        valid = false;
    }
    if (!asmio_buf_read_forced_strength(pd_text, pulldown_strength))
    {
        asmio_buf_post_forced_strength_value_error(FORCE_PD_SWITCH, pd_text);
        valid = false;
    }
    if (!valid)
        return false;
    // Pull-down sits in the low 8 bits and pull-up above it: pull-down 3 and pull-up 2 give 3 + 2
    // * 256 = 515.
    const unsigned value = static_cast<unsigned>(pulldown_strength) | static_cast<unsigned>(pullup_strength) << 8;
    mux_select(index, static_cast<int>(value), streams);
    record_written(index);
    return true;
}

void ASMIO_MIO_SET_DRIVE_STRENGTH::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long index = resolve_io_index_for_block();
    const bool forced = cfg_is_on(FORCE_SWITCH, false);
    // Names are gathered from pad atoms, before the returns below that let only output buffers
    // through. process_end_of_phase needs the full set to tell which list entries match no pin.
    if (forced && atom->is_io_pad())
        m_pin_names.insert(atom->get_instance_name().get_short_hpath(0));
    if (forced && write_forced_drive(atom, index, streams))
        return;
    if (index == -1 || !atom->is_io_obuf())
        return;
    // A calibrated termination type, an inactive output enable, or a standard with STD_48 each end
    // the method without a write or a record. In family 8 process_end_of_phase may then give such
    // a pin 0.
    if (is_calibrated_oct_type(read_enum(atom, CGA_ENUM_OCT_TYPE_ID, "Illegal oct type")))
        return;
    if (output_enable_inactive(atom))
        return;
    const int pullup_strength = read_int(atom, CGA_INT_PULLUP_STRENGTH, "Illegal pullup strength value");
    const int pulldown_strength = read_int(atom, CGA_INT_PULLDOWN_STRENGTH, "Illegal pulldown strength value");
    const CDB_ATOM_NODE* pad_atom = io_pad_atom(get_arch_group()->get_block_type(), index, atom);
    const DEV_IO_STANDARD_ENUM io_standard = read_io_standard(pad_atom);
    if (standard_flag(pad_of(pad_atom), io_standard, STD_48))
        return;

    unsigned value = 0;
    if (ASM_MODEL::s_base_family == 51)
    {
        // The ranges keep the two strengths from overlapping in the packed value: a pull-down of
        // 256 would set the lowest pull-up bit.
        ASMIO_ASSERT(pullup_strength >= 0 && pullup_strength <= 255);
        ASMIO_ASSERT(pulldown_strength >= 0 && pulldown_strength <= 255);
        value = static_cast<unsigned>(pulldown_strength) | static_cast<unsigned>(pullup_strength) << 8;
    }
    else if (ASM_MODEL::s_base_family == 8)
    {
        if (!ASMIO_CHECK(pullup_strength >= 0 && pullup_strength <= 1023))
            return;
        ASMIO_ASSERT(pulldown_strength >= 0 && pulldown_strength <= 1023);
        // Family 8 packs 10 bits for each direction, so the same pull-down 3 and pull-up 2 become
        // 3 + 2 * 1024 = 2051.
        value = static_cast<unsigned>(pulldown_strength) | static_cast<unsigned>(pullup_strength) << 10;
    }
    else
        ASMIO_INTERNAL_ERROR("Unsupported Family");
    mux_select(index, static_cast<int>(value), streams);
    record_written(index);
}

// Relies on the records left by process_atom, so it must run after all atoms of the group have
// been processed. Block types other than 132 get no defaults.
void ASMIO_MIO_SET_DRIVE_STRENGTH::process_end_of_phase(ASMDB_SETTING_STREAMS& streams)
{
    const ASMDB_ARCH_GROUP_BLOCK_TYPE block_type = get_arch_group()->get_block_type();
    if (block_type != 132)
        return;
    // The list is the user's: an entry that names no pin is said, and changes nothing.
    if (ASM_MODEL::s_base_family == 51 && cfg_is_on(FORCE_SWITCH, false))
        for (const std::string& entry : asmio_buf_list_entries(cfg_get_value(FORCE_PINS_SWITCH)))
            if (m_pin_names.count(entry) == 0)
                asmio_buf_post_unknown_pin_in_list_error(FORCE_PINS_SWITCH, entry);
    check_dirt_caches(block_type);
    asmio_walk_pin_types(block_type, [&](std::uint32_t io_index, ASMIO_MODULAR_IO_PIN_MODEL::IO_PIN_TYPE pin_type) {
        // Empty means that the pin is left unwritten, which differs from a value of 0 that is
        // written.
        std::optional<unsigned> value;
        switch (pin_type)
        {
        case ASMIO_MODULAR_IO_PIN_MODEL::UNBONDED:
            value = m_default_drive;
            break;
        case ASMIO_MODULAR_IO_PIN_MODEL::UNUSED:
        case ASMIO_MODULAR_IO_PIN_MODEL::VREF:
        {
            std::uint32_t location_id = static_cast<std::uint32_t>(-1);
            pin_model().look_up_io_gid(m_io_block_type, static_cast<std::int32_t>(io_index), location_id);
            if (location_id == static_cast<std::uint32_t>(-1))
            {
                ASMIO_INTERNAL_ERROR_NON_FATAL("pad_gid!=DEV_ILLEGAL_GLOBAL_ID");
                return false;
            }
            // An unused pin takes the default drive if unused pins are outputs, or if the chip
            // configures this pad as 3. Otherwise it gets 0 where zeros are wanted and nothing
            // elsewhere.
            if (pin_model().get_unused_pin_mode() == ASM_IO_PIN_MODE_OUTPUT || unused_pad_config(location_id) == 3)
                value = m_default_drive;
            else if (m_zero_unused_pins)
                value = 0;
            // Comes after the unused-pin rule on purpose: in family 8 a VREF pin ends at 0 even if
            // the default drive was just chosen.
            if (m_zero_vref_pins && pin_type == ASMIO_MODULAR_IO_PIN_MODEL::VREF)
                value = 0;
            break;
        }
        case ASMIO_MODULAR_IO_PIN_MODEL::USED:
        {
            // A used pin may have been passed over by process_atom, for example because its output
            // enable is inactive. It gets 0 here, while a pin with a recorded drive is not
            // touched.
            auto written = m_written_by_atom.find(io_index);
            if (m_zero_unused_pins && (written == m_written_by_atom.end() || written->second != 1))
                value = 0;
            break;
        }
        default:
            ASMIO_INTERNAL_ERROR("Unhandled pin type");
        }
        // An override replaces whatever the pin type chose above, and can also supply a value
        // where none was chosen. Pins whose drive came from an atom are exempt.
        if (m_soc_overrides && m_written_indexes.count(io_index) == 0)
        {
            std::uint32_t location_id = static_cast<std::uint32_t>(-1);
            pin_model().look_up_io_gid(m_io_block_type, static_cast<std::int32_t>(io_index), location_id);
            int override_value = 0;
            if (asmio_get_soc_pad_override(location_id, ASM_MODEL::s_ddb_proxy, override_value))
                value = static_cast<unsigned>(override_value);
        }
        if (value)
            mux_select(io_index, static_cast<int>(*value), streams);
        return true;
    });
}

// ---- Pull-up and pull-down strength ----

ASMIO_MIO_SET_PULL_STRENGTH::ASMIO_MIO_SET_PULL_STRENGTH(const ASMDB_ARCH_GROUP_BASE* group, bool pull_up)
    : ASM_ARCH_GROUP(group), m_pull_up(pull_up)
{
    // The default strength serves pins without atoms. Families 14 and 47 have a different one for
    // each direction, 255 for pull-up and 511 for pull-down; the other families use the same
    // number for both.
    switch (static_cast<int>(ASM_MODEL::s_base_family))
    {
    case 14:
    case 47:
        m_default_strength = pull_up ? 255 : 511;
        break;
    case 45:
        m_default_strength = 255;
        break;
    case 54:
    case 55:
        m_default_strength = 127;
        break;
    case 32:
    case 33:
        // These two families are expected with block type 149 only, and another type is raised as
        // an internal error.
        if (group->get_block_type() != 149)
            ASMIO_INTERNAL_ERROR("Unknown Blek Form Block Type");
        m_default_strength = 127;
        break;
    default:
        ASMIO_INTERNAL_ERROR_NON_FATAL("Unsupported Family");
        break;
    }
}

void ASMIO_MIO_SET_PULL_STRENGTH::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long index = resolve_io_index_for_block();
    if (index == -1 || !atom->is_io_obuf())
        return;
    const int oct_type = read_enum(atom, CGA_ENUM_OCT_TYPE_ID, "Illegal oct type");
    // These termination types leave the strength unwritten, and they return before the strength is
    // read from the atom.
    if (oct_type == 15 || oct_type == 17 || oct_type == 21 || oct_type == 22 || oct_type == 23)
        return;
    if (output_enable_inactive(atom))
        return;
    // One object handles one direction, so only that direction's strength is read and it is
    // written unpacked.
    const int strength = m_pull_up ? read_int(atom, CGA_INT_PULLUP_STRENGTH, "Illegal pullup strength value")
                                   : read_int(atom, CGA_INT_PULLDOWN_STRENGTH, "Illegal pulldown strength value");
    const CDB_ATOM_NODE* pad_atom = io_pad_atom(get_arch_group()->get_block_type(), index, atom);
    const DEV_IO_STANDARD_ENUM io_standard = read_io_standard(pad_atom);
    // The strength must be above zero unless the standard has STD_48. For those standards the
    // value is written as read, zero included.
    if (!standard_flag(pad_of(pad_atom), io_standard, STD_48))
    {
        if (m_pull_up)
        {
            const int pullup_strength = strength;
            ASMIO_ASSERT(pullup_strength > 0);
        }
        else
        {
            const int pulldown_strength = strength;
            ASMIO_ASSERT(pulldown_strength > 0);
        }
    }
    mux_select(index, strength, streams);
}

void ASMIO_MIO_SET_PULL_STRENGTH::process_end_of_phase(ASMDB_SETTING_STREAMS& streams)
{
    const ASMDB_ARCH_GROUP_BLOCK_TYPE block_type = get_arch_group()->get_block_type();
    // Only these two block types get default strengths at the end of the phase.
    if (block_type != BLOCK_HIO && block_type != BLOCK_VIO)
        return;
    check_dirt_caches(block_type);
    asmio_walk_pin_types(block_type, [&](std::uint32_t io_index, ASMIO_MODULAR_IO_PIN_MODEL::IO_PIN_TYPE pin_type) {
        switch (pin_type)
        {
        case ASMIO_MODULAR_IO_PIN_MODEL::UNBONDED:
            mux_select(io_index, static_cast<int>(m_default_strength), streams);
            return true;
        case ASMIO_MODULAR_IO_PIN_MODEL::UNUSED:
        case ASMIO_MODULAR_IO_PIN_MODEL::VREF:
            // Unused and VREF pins get the default only when unused pins are driven as outputs; in
            // other modes they stay unwritten.
            if (pin_model().get_unused_pin_mode() == ASM_IO_PIN_MODE_OUTPUT)
                mux_select(io_index, static_cast<int>(m_default_strength), streams);
            return true;
        // No fallback is written for a used pin: one that process_atom passed over stays without a
        // strength from this object.
        case ASMIO_MODULAR_IO_PIN_MODEL::USED:
            return true;
        default:
            ASMIO_INTERNAL_ERROR_NON_FATAL("Unhandled pin type");
            return false;
        }
    });
}
