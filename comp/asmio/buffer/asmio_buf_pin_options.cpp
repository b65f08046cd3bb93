// Simple per-pin options copied into the I/O block (bus hold, weak pull-up, input enable, PCI
// clamp diode, output enable, output duty cycle), and the bus hold and pull-up of pins without
// atoms.  The duty-cycle delay of chosen pins can be forced from switches.
#include "asmio_buf.h"
#include "asmio_buf_facts.h"

#include "asmio_end_of_phase.h"
#include "cdb_chip_db_entry.h"
#include "cfg.h"
#include "quessa_internal_error.h"

using namespace asmio_buf;

namespace
{

// The block type of the end-of-phase walk of the bus-hold and pull-up classes; 0 (no walk)
// for a family they do not serve.
ASMDB_ARCH_GROUP_BLOCK_TYPE walk_block_type(const ASMDB_ARCH_GROUP_BASE* group)
{
    switch (static_cast<int>(ASM_MODEL::s_base_family))
    {
    case 8: case 14: case 45: case 47: case 51: case 54: case 55:
        return group->get_block_type();
    case 32:
    case 33:
        switch (static_cast<int>(group->get_block_type()))
        {
        // The walk goes over a different block type from the group's own, for instance 60 for a
        // group of type 144. A type outside these three is fatal for the two families.
        case 144: return static_cast<ASMDB_ARCH_GROUP_BLOCK_TYPE>(60);
        case 145: return static_cast<ASMDB_ARCH_GROUP_BLOCK_TYPE>(61);
        case 146: return static_cast<ASMDB_ARCH_GROUP_BLOCK_TYPE>(132);
        default: ASMIO_INTERNAL_ERROR("Unknown Blek Form Block Type");
        }
    default:
        // Reported without stopping, so the object is still built, with no block type to walk.
        ASMIO_INTERNAL_ERROR_NON_FATAL("Unsupported Family");
        return BLOCK_NO_TYPE;
    }
}

// The callers pass the group's own block type, not the walk type. A group of type 144 therefore
// does not count as one of these, although it walks as 60.
bool is_clock_block(ASMDB_ARCH_GROUP_BLOCK_TYPE block_type) { return block_type == 60 || block_type == 61; }

}  // namespace

// ---- Bus hold ----

ASMIO_MIO_USE_BUS_HOLD::ASMIO_MIO_USE_BUS_HOLD(const ASMDB_ARCH_GROUP_BASE* group)
    : ASM_ARCH_GROUP(group), m_io_block_type(walk_block_type(group))
{
}

int ASMIO_MIO_USE_BUS_HOLD::query_end_of_phase() { return asmio_query_end_of_phase(); }

// Takes the setting from a buffer atom, not from the pad, and only when the atom's kind agrees
// with the recorded usage of the I/O: an input buffer counts where the mask has the input bit, an
// output buffer where it has the output bit.
void ASMIO_MIO_USE_BUS_HOLD::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long index = resolve_io_index_for_block();
    if (index == -1)
        return;
    const auto mask = io_mask(get_arch_group()->get_block_type(), index);
    const bool as_ibuf = atom->is_io_ibuf() && mask.is_set(USAGE_IBUF);
    const bool as_obuf = atom->is_io_obuf() && mask.is_set(USAGE_OBUF);
    if (!as_ibuf && !as_obuf)
        return;
    const bool set_bits = as_ibuf && as_obuf;
    // One atom cannot be both kinds of buffer; if it were, it would be unclear which of them the
    // setting belongs to.
    ASMIO_ASSERT(set_bits != true);
    mux_select(index, read_bool(atom, CGA_BOOL_BUS_HOLD, "Illegal bus_hold atom state") ? 1 : 0, streams);
}

// Turns bus hold on for unused pins when the project reserves them that way. Pins with atoms were
// already served by process_atom.
void ASMIO_MIO_USE_BUS_HOLD::process_end_of_phase(ASMDB_SETTING_STREAMS& streams)
{
    // Tested before the walk, since neither condition changes from pin to pin.
    if (pin_model().get_unused_pins_reserved_mode() != ASMIO_MODULAR_IO_PIN_MODEL::AS_INPUT_TRI_STATED_WITH_BUS_HOLD ||
        is_clock_block(get_arch_group()->get_block_type()))
        return;
    asmio_walk_pin_types(m_io_block_type, [&](std::uint32_t io_index, ASMIO_MODULAR_IO_PIN_MODEL::IO_PIN_TYPE pin_type) {
        if (pin_type > ASMIO_MODULAR_IO_PIN_MODEL::VREF)
        {
            ASMIO_INTERNAL_ERROR_NON_FATAL("Unhandled pin type");
            return false;
        }
        // Unbonded and VREF pins are left without a value here, unlike in the pull-up class below,
        // which writes them too.
        if (pin_type == ASMIO_MODULAR_IO_PIN_MODEL::UNUSED)
            mux_select(io_index, 1, streams);
        return true;
    });
}

// ---- Weak pull-up ----

ASMIO_MIO_USE_PULL_UP::ASMIO_MIO_USE_PULL_UP(const ASMDB_ARCH_GROUP_BASE* group)
    : ASM_ARCH_GROUP(group), m_io_block_type(walk_block_type(group)),
      m_soc_overrides(cfg_is_on("enable_cs_and_cke_overides_for_soc", false))
{
}

int ASMIO_MIO_USE_PULL_UP::query_end_of_phase() { return asmio_query_end_of_phase(); }

// Reads the pad atom and notes the index, so that the end-of-phase walk can tell which pins
// already have a value from the design.
void ASMIO_MIO_USE_PULL_UP::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long index = resolve_io_index_for_block();
    if (index == -1 || !atom->is_io_pad())
        return;
    mux_select(index, read_bool(atom, CGA_BOOL_WEAK_PULL_UP, "Illegal weak pullup atom state") ? 1 : 0, streams);
    m_written_indexes.insert(index);
}

// Decides the pull-up of pins without atoms. An SoC override is tried first and ends the work on
// that pin; after that the pin type chooses which of the two flags below applies.
void ASMIO_MIO_USE_PULL_UP::process_end_of_phase(ASMDB_SETTING_STREAMS& streams)
{
    const bool clock_block = is_clock_block(get_arch_group()->get_block_type());
    // Reaches only unbonded and VREF pins; unused pins follow reserved_pull_up instead. Both flags
    // are off for block types 60 and 61.
    const bool forced_pull_up = cfg_is_on("asm_pe_force_weak_pull_up", false) && !clock_block;
    const bool reserved_pull_up = pin_model().get_unused_pins_reserved_mode() ==
                                      ASMIO_MODULAR_IO_PIN_MODEL::AS_INPUT_TRI_STATED_WITH_WEAK_PULL_UP &&
                                  !clock_block;
    asmio_walk_pin_types(m_io_block_type, [&](std::uint32_t io_index, ASMIO_MODULAR_IO_PIN_MODEL::IO_PIN_TYPE pin_type) {
        // Preset to the illegal id so that the unused-pin case below can see that the lookup found
        // nothing.
        std::uint32_t location_id = static_cast<std::uint32_t>(-1);
        pin_model().look_up_io_gid(m_io_block_type, static_cast<std::int32_t>(io_index), location_id);
        int override_value = 0;
        // The order of the tests matters: the override function is fatal for an illegal location
        // on an SoC device, so it is asked only with the switch on and for a pin that no atom has
        // written.
        if (m_soc_overrides && m_written_indexes.count(io_index) == 0 &&
            asmio_get_soc_pad_override(location_id, ASM_MODEL::s_ddb_proxy, override_value))
        {
            // An overridden pad gets its weak pull-up switched off in either direction of the
            // override; the value returned is not used.
            mux_select(io_index, 0, streams);
            return true;
        }
        switch (pin_type)
        {
        case ASMIO_MODULAR_IO_PIN_MODEL::UNBONDED:
        case ASMIO_MODULAR_IO_PIN_MODEL::VREF:
            mux_select(io_index, forced_pull_up ? 1 : 0, streams);
            return true;
        case ASMIO_MODULAR_IO_PIN_MODEL::UNUSED:
        {
            if (location_id == static_cast<std::uint32_t>(-1))
            {
                ASMIO_INTERNAL_ERROR_NON_FATAL("pad_gid!=DEV_ILLEGAL_GLOBAL_ID");
                return false;
            }
            // Stays 0 when there is no chip or no pad information, and then the reserved mode
            // alone decides.
            int config = 0;
            if (ASM_MODEL::s_chip != nullptr && ASM_MODEL::s_ddb_proxy != nullptr &&
                ASM_MODEL::s_ddb_proxy->get_pad_info() != nullptr)
                config = ASM_MODEL::s_chip->get_config_at_unused_pad(
                    ASM_MODEL::s_ddb_proxy->get_pad_info()->get_pad_id_by_global_id(static_cast<int>(location_id)));
            // Either source is enough: a pad whose own configuration is 2 gets the pull-up even
            // when the project reserves unused pins in another way. With neither, an explicit 0 is
            // written.
            mux_select(io_index, reserved_pull_up || config == 2 ? 1 : 0, streams);
            return true;
        }
        case ASMIO_MODULAR_IO_PIN_MODEL::USED:
            return true;
        default:
            // Fatal here, whereas the bus-hold walk only reports an unknown type and answers
            // false.
            ASMIO_INTERNAL_ERROR("Unhandled pin type");
        }
    });
}

// ---- Input enable, PCI clamp diode, output enable ----

ASMIO_MIO_USE_INPUT_ENABLE::ASMIO_MIO_USE_INPUT_ENABLE(const ASMDB_ARCH_GROUP_BASE* group) : ASM_ARCH_GROUP(group)
{
    const DEV_BASIC_INFO* basic =
        ASM_MODEL::s_ddb_proxy != nullptr ? ASM_MODEL::s_ddb_proxy->get_basic_info() : nullptr;
    // Without device information this is 0, which lies in none of the ranges below and is
    // therefore reported as unsupported.
    const int device = basic != nullptr ? static_cast<int>(basic->get_device_enum()) : 0;
    // Devices 705 to 728 take the setting. Devices 688 to 704 and 729 are known too but do not
    // turn it on, so for them process_atom returns without writing. Anything else is reported, yet
    // construction goes on.
    if (device >= 705 && device <= 728)
        m_use_input_enable = true;
    else if (!((device >= 688 && device <= 704) || device == 729))
        ASMIO_INTERNAL_ERROR_NON_FATAL("Unsupported device");
}

void ASMIO_MIO_USE_INPUT_ENABLE::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    if (!atom->is_io_ibuf())
        return;
    const long index = resolve_io_index_for_block();
    if (index == -1 || !m_use_input_enable)
        return;
    mux_select(index, read_bool(atom, CGA_BOOL_INPUT_ENABLE, "Illegal bus_hold atom state") ? 1 : 0, streams);
}

void ASMIO_MIO_USE_PCI_DIODE_CLAMP::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long index = resolve_io_index_for_block();
    if (index == -1 || !atom->is_io_pad())
        return;
    mux_select(index, read_bool(atom, CGA_BOOL_PCI_CLAMP_DIODE, "Illegal PCI DIODE setting") ? 1 : 0, streams);
}

// The mere presence of an output buffer atom sets the bit; what drives its output-enable port is
// not looked at.
void ASMIO_MIO_OUTPUT_ENABLE::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long index = resolve_io_index_for_block();
    if (index == -1 || !atom->is_io_obuf())
        return;
    mux_select(index, 1, streams);
}

// ---- Output duty cycle ----

ASMIO_MIO_OUTPUT_DUTY_CYCLE::ASMIO_MIO_OUTPUT_DUTY_CYCLE(const ASMDB_ARCH_GROUP_BASE* group)
    : ASM_ARCH_GROUP(group), m_forced(cfg_is_on("asm_force_out_DC_delay", false))
{
    switch (static_cast<int>(ASM_MODEL::s_base_family))
    {
    case 8: case 32: case 33: case 54: case 55:
        m_use_duty_cycle = true;
        break;
    case 51:
        m_use_duty_cycle = true;
        // For this family the configured delay is doubled before it is matched against 50, 100 and
        // 150, so a configured 25 is treated as 50.
        m_double_delay = true;
        break;
    // Known families without a duty cycle of their own: process_atom writes for them only a forced
    // value.
    case 14:
    case 47:
        break;
    default:
        ASMIO_INTERNAL_ERROR_NON_FATAL("Unsupported Family");
        break;
    }
}

// Looks the pin up in the forced lists by the name of its pad, since the lists name pins and not
// buffers. The answer 0 covers both a pin that is in no list and one with a conflict, and makes
// process_atom go on to the normal duty cycle.
int ASMIO_MIO_OUTPUT_DUTY_CYCLE::forced_delay_value(const CDB_ATOM_NODE* atom, long index) const
{
    const CDB_ATOM_NODE* pad = io_pad_atom(get_arch_group()->get_block_type(), index, atom);
    const std::string pin_name = pad->get_instance_name().get_short_hpath(0);
    const char* first = nullptr;
    const char* second = nullptr;
    const int value = asmio_buf_forced_duty_cycle_value(pin_name, first, second);
    // Zero or more is a plain answer. Only -1 gets past this, and then both list names have been
    // filled in for the message.
    if (value >= 0)
        return value;
    // The lists are the user's: a pin named twice keeps its normal duty cycle.
    asmio_buf_post_conflicting_duty_cycle_error(pin_name, first, second);
    return 0;
}

void ASMIO_MIO_OUTPUT_DUTY_CYCLE::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    // Gathered before the index test, so a pad that has no index in this group still counts as a
    // known name when the lists are checked at the end of the phase.
    if (m_forced && atom->is_io_pad())
        m_pin_names.insert(atom->get_instance_name().get_short_hpath(0));
    const long index = resolve_io_index_for_block();
    if (index == -1 || !atom->is_io_obuf())
        return;
    if (cfg_is_on("asm_force_out_DC_delay", false))
    {
        if (const int forced = forced_delay_value(atom, index))
        {
            mux_select(index, forced, streams);
            return;
        }
    }
    // Placed after the forced value, which therefore also works for the families that have no duty
    // cycle of their own.
    if (!m_use_duty_cycle)
        return;
    const int mode = read_enum(atom, CGA_ENUM_OUTPUT_DUTY_CYCLE, "Illegal OUTPUT_DUTY_CYCLE setting");
    long delay = read_int(atom, CGA_INT_OUTPUT_DUTY_CYCLE_DELAY, "Illegal OUTPUT_DUTY_CYCLE_DELAY Standard");
    if (m_double_delay)
        delay *= 2;
    int value = 0;
    // Mode 1 always writes 0. Its delay must still be present, because it has been read above, but
    // its amount is not checked.
    if (mode != 1)
    {
        // Each mode owns three consecutive codes, one for each delay: mode 3 has 1 to 3, mode 2
        // has 4 to 6 and mode 4 has 7 to 9. Mode 2 with a delay of 100 thus gives 4 + 1 = 5.
        int first_value = 0;
        switch (mode)
        {
        case 3: first_value = 1; break;
        case 2: first_value = 4; break;
        case 4: first_value = 7; break;
        default: ASMIO_INTERNAL_ERROR("Unexpected Duty Cycle Enum");
        }
        switch (delay)
        {
        case 50: value = first_value; break;
        case 100: value = first_value + 1; break;
        case 150: value = first_value + 2; break;
        // A delay of 0 also ends here when the mode is not 1.
        default: ASMIO_INTERNAL_ERROR("Unexpected delay value");
        }
    }
    mux_select(index, value, streams);
}

// Writes no settings; it only checks the lists against the names gathered by process_atom, so it
// must run after all pads have been seen.
void ASMIO_MIO_OUTPUT_DUTY_CYCLE::process_end_of_phase(ASMDB_SETTING_STREAMS&)
{
    // The lists are the user's: an entry that names no pin is said, and changes nothing.
    for (const char* key : asmio_buf_forced_duty_cycle_lists())
        for (const std::string& entry : asmio_buf_list_entries(cfg_get_value(key)))
            if (m_pin_names.count(entry) == 0)
                asmio_buf_post_unknown_pin_in_list_error(key, entry);
}
