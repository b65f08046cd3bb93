/*
 * Builds one atom netlist by writing directly into the fields of its atoms and terms. The netlist
 * is held from construction until release(), or add_black_box() on an outer builder, takes it
 * away. Adding atoms and setting the chip entry need it still held, while the other edits work on
 * the atom or term passed in. Setters assert first, then write, then call
 * cdb_count_design_change(). A connection is recorded at both ends, in the input's source and in
 * the output's fan-out list.
 */
#include "cdb_atom_netlist_builder.h"

#include "ardwynne_internal_error.h"

#include <vector>

namespace
{

// Highest bit number set_bit() and set_bit_illegal() take, inclusive, so set_bit() never grows
// m_bits past 4096 entries.
constexpr int MAX_BIT = 4095;

}  // namespace

CDB_ATOM_NETLIST_BUILDER::CDB_ATOM_NETLIST_BUILDER(DEV_FAMILY_ENUM family)
    : m_netlist(new CDB_ATOM_NETLIST(family))
{
}

CDB_ATOM_NETLIST_BUILDER::~CDB_ATOM_NETLIST_BUILDER() = default;

// Leaves m_netlist null. A later add_atom(), add_black_box() or set_chip_db_entry() on this
// builder then fails its assertion, and a second release() returns null.
std::unique_ptr<CDB_ATOM_NETLIST> CDB_ATOM_NETLIST_BUILDER::release()
{
    return std::move(m_netlist);
}

// The netlist makes and keeps the node; the builder only fills in the name. The returned pointer
// is for editing and must not be deleted by the caller.
CDB_ATOM_NODE* CDB_ATOM_NETLIST_BUILDER::add_atom(CDB_ATOM_TYPE type, const std::string& instance_name)
{
    ARDWYNNE_ASSERT(m_netlist != nullptr);
    CDB_ATOM_NODE* atom = m_netlist->add_atom(type);
    atom->m_instance_name = HDB_INSTANCE_NAME(instance_name);
    cdb_count_design_change();
    return atom;
}

CDB_ATOM_NODE* CDB_ATOM_NETLIST_BUILDER::add_black_box(CDB_ATOM_TYPE type, const std::string& instance_name,
                                                       CDB_ATOM_NETLIST_BUILDER& child)
{
    // A builder cannot be nested in itself, since that would move the netlist into one of its own
    // atoms.
    ARDWYNNE_ASSERT(child.m_netlist != nullptr && &child != this);
    CDB_ATOM_NODE* atom = add_atom(type, instance_name);
    // The parent link has to be written while child.m_netlist still points at the netlist. The
    // move that follows leaves it null, so the other order would dereference null.
    child.m_netlist->m_parent = atom;
    atom->m_child = std::move(child.m_netlist);
    m_netlist->m_has_child_netlists = true;
    cdb_count_design_change();
    return atom;
}

void CDB_ATOM_NETLIST_BUILDER::add_kind(CDB_ATOM_NODE* atom, CDB_ATOM_KIND kind)
{
    ARDWYNNE_ASSERT(atom != nullptr && kind >= 0 && kind < CDB_ATOM_KIND_MAX);
    // The shift starts from a 64-bit one because shifting a plain int by 32 or more is undefined.
    // Kind 3 sets 0x8; adding it twice leaves the same mask.
    atom->m_kinds |= std::uint64_t{1} << kind;
    cdb_count_design_change();
}

void CDB_ATOM_NETLIST_BUILDER::remove_kind(CDB_ATOM_NODE* atom, CDB_ATOM_KIND kind)
{
    ARDWYNNE_ASSERT(atom != nullptr && kind >= 0 && kind < CDB_ATOM_KIND_MAX);
    // With kinds 0 and 3 set (0x9), removing 3 leaves 0x1. Removing an absent kind keeps the mask
    // but still counts a change.
    atom->m_kinds &= ~(std::uint64_t{1} << kind);
    cdb_count_design_change();
}

void CDB_ATOM_NETLIST_BUILDER::set_location(CDB_ATOM_NODE* atom, int location_index, DEV_ELEMENT_ENUM element)
{
    ARDWYNNE_ASSERT(atom != nullptr && location_index >= -1);
    atom->m_location_index = location_index;
    atom->m_location_element = element;
    cdb_count_design_change();
}

void CDB_ATOM_NETLIST_BUILDER::set_physical_implementation(CDB_ATOM_NODE* atom, DEV_PHYS_IMPL_ENUM implementation)
{
    ARDWYNNE_ASSERT(atom != nullptr);
    atom->m_physical_implementation = implementation;
    cdb_count_design_change();
}

void CDB_ATOM_NETLIST_BUILDER::set_bit(CDB_ATOM_NODE* atom, int bit, bool on)
{
    ARDWYNNE_ASSERT(atom != nullptr && bit >= 0 && bit <= MAX_BIT);
    // Storage reaches only as far as the highest bit written. On an empty m_bits, bit 41 makes 42
    // entries, and turning a bit off past the end grows it too.
    if (static_cast<size_t>(bit) >= atom->m_bits.size())
        atom->m_bits.resize(static_cast<size_t>(bit) + 1);
    atom->m_bits[static_cast<size_t>(bit)] = on;
    cdb_count_design_change();
}

void CDB_ATOM_NETLIST_BUILDER::set_short_index(CDB_ATOM_NODE* atom, std::uint16_t index)
{
    ARDWYNNE_ASSERT(atom != nullptr);
    atom->m_short_index = index;
    cdb_count_design_change();
}

void CDB_ATOM_NETLIST_BUILDER::set_attribute(CDB_ATOM_NODE* atom, int key, int value)
{
    ARDWYNNE_ASSERT(atom != nullptr);
    atom->rare().attributes[key] = value;
    cdb_count_design_change();
}

void CDB_ATOM_NETLIST_BUILDER::set_bool_setting(CDB_ATOM_NODE* atom, int setting, bool value)
{
    ARDWYNNE_ASSERT(atom != nullptr);
    atom->m_settings.set(CDB_ATOM_SETTING_BOOL, setting, value ? 1u : 0u);
    cdb_count_design_change();
}

void CDB_ATOM_NETLIST_BUILDER::set_enum_setting(CDB_ATOM_NODE* atom, int setting, int value)
{
    ARDWYNNE_ASSERT(atom != nullptr);
    // Settings pass through set() as 32-bit unsigned words, so -1 becomes 0xFFFFFFFF and a reader
    // has to cast it back to int.
    atom->m_settings.set(CDB_ATOM_SETTING_ENUM, setting, static_cast<std::uint32_t>(value));
    cdb_count_design_change();
}

void CDB_ATOM_NETLIST_BUILDER::set_int_setting(CDB_ATOM_NODE* atom, int setting, int value)
{
    ARDWYNNE_ASSERT(atom != nullptr);
    atom->m_settings.set(CDB_ATOM_SETTING_INT, setting, static_cast<std::uint32_t>(value));
    cdb_count_design_change();
}

void CDB_ATOM_NETLIST_BUILDER::set_uint_setting(CDB_ATOM_NODE* atom, int setting, unsigned value)
{
    ARDWYNNE_ASSERT(atom != nullptr);
    atom->m_settings.set(CDB_ATOM_SETTING_UINT, setting, value);
    cdb_count_design_change();
}

void CDB_ATOM_NETLIST_BUILDER::set_time_setting(CDB_ATOM_NODE* atom, int setting, const BIG_TIME& value)
{
    ARDWYNNE_ASSERT(atom != nullptr);
    atom->m_settings.times[setting] = value;
    cdb_count_design_change();
}

void CDB_ATOM_NETLIST_BUILDER::set_string_setting(CDB_ATOM_NODE* atom, int setting, const std::string& value)
{
    ARDWYNNE_ASSERT(atom != nullptr);
    atom->m_settings.strings[setting] = value;
    cdb_count_design_change();
}

void CDB_ATOM_NETLIST_BUILDER::set_bool_param(CDB_ATOM_NODE* atom, int param, bool value)
{
    ARDWYNNE_ASSERT(atom != nullptr);
    atom->m_settings.set(CDB_ATOM_SETTING_BOOL_PARAM, param, value ? 1u : 0u);
    cdb_count_design_change();
}

CDB_ATOM_ITERM* CDB_ATOM_NETLIST_BUILDER::add_iterm(CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE port, int literal)
{
    ARDWYNNE_ASSERT(atom != nullptr && port >= 0 && port < DB_MAX_INPUT_PORT_TYPE && literal >= 0);
    // Port and literal together identify a term. One port may appear with several literals, but a
    // repeated pair is refused, as lookup by type would then have two candidates.
    ARDWYNNE_ASSERT(atom->get_input_term_by_type(port, literal) == nullptr);
    return atom->append_iterm(port, literal);
}

CDB_ATOM_OTERM* CDB_ATOM_NETLIST_BUILDER::add_oterm(CDB_ATOM_NODE* atom, DB_OUTPUT_PORT_TYPE port, int literal)
{
    ARDWYNNE_ASSERT(atom != nullptr && port >= 0 && port < DB_MAX_OUTPUT_PORT_TYPE && literal >= 0);
    ARDWYNNE_ASSERT(atom->get_output_term_by_type(port, literal) == nullptr);
    return atom->append_oterm(port, literal);
}

void CDB_ATOM_NETLIST_BUILDER::connect(CDB_ATOM_OTERM* oterm, CDB_ATOM_ITERM* iterm)
{
    ARDWYNNE_ASSERT(oterm != nullptr && iterm != nullptr);
    // is_connected() also holds for a tied input, so a tie is refused here as well as a second
    // source.
    ARDWYNNE_ASSERT(!iterm->is_connected());
    iterm->m_source = oterm;
    // The size is read before the push, which makes it the position this input is about to take:
    // with two fan-outs listed, the new one gets index 2.
    iterm->m_fanout_index = static_cast<int>(oterm->m_fanouts.size());
    oterm->m_fanouts.push_back(iterm);
    cdb_count_design_change();
}

void CDB_ATOM_NETLIST_BUILDER::connect(CDB_ATOM_NODE* from, DB_OUTPUT_PORT_TYPE from_port, CDB_ATOM_NODE* to,
                                       DB_INPUT_PORT_TYPE to_port, int to_literal)
{
    ARDWYNNE_ASSERT(from != nullptr && to != nullptr);
    CDB_ATOM_OTERM* oterm = from->get_output_term_by_type(from_port);
    // Existing terms are reused, so two calls with the same output add two fan-outs to one term.
    // Two calls with the same input reach one iterm twice, and the second fails in connect().
    if (oterm == nullptr)
        oterm = add_oterm(from, from_port);
    CDB_ATOM_ITERM* iterm = to->get_input_term_by_type(to_port, to_literal);
    if (iterm == nullptr)
        iterm = add_iterm(to, to_port, to_literal);
    connect(oterm, iterm);
}

void CDB_ATOM_NETLIST_BUILDER::tie(CDB_ATOM_ITERM* iterm, bool vcc)
{
    // Only a source blocks a tie; a tied input may be tied again, to either level.
    ARDWYNNE_ASSERT(iterm != nullptr && iterm->m_source == nullptr);
    iterm->m_tie = vcc ? CDB_ATOM_ITERM::TIE_VCC : CDB_ATOM_ITERM::TIE_GND;
    cdb_count_design_change();
}

void CDB_ATOM_NETLIST_BUILDER::set_flags(CDB_ATOM_ITERM* iterm, unsigned flags)
{
    ARDWYNNE_ASSERT(iterm != nullptr);
    iterm->m_flags = flags;
    cdb_count_design_change();
}

void CDB_ATOM_NETLIST_BUILDER::set_usage(CDB_ATOM_ITERM* iterm, DB_INPUT_PORT_TYPE usage)
{
    // The upper bound is inclusive, unlike in add_iterm(): DB_MAX_INPUT_PORT_TYPE itself is an
    // accepted usage.
    ARDWYNNE_ASSERT(iterm != nullptr && usage >= 0 && usage <= DB_MAX_INPUT_PORT_TYPE);
    iterm->m_usage = usage;
    cdb_count_design_change();
}

void CDB_ATOM_NETLIST_BUILDER::set_inverted(CDB_ATOM_ITERM* iterm, bool inverted)
{
    ARDWYNNE_ASSERT(iterm != nullptr);
    iterm->m_inverted = inverted;
    cdb_count_design_change();
}

void CDB_ATOM_NETLIST_BUILDER::set_usage(CDB_ATOM_OTERM* oterm, DB_OUTPUT_PORT_TYPE usage)
{
    ARDWYNNE_ASSERT(oterm != nullptr && usage >= 0 && usage <= DB_MAX_OUTPUT_PORT_TYPE);
    oterm->m_usage = usage;
    cdb_count_design_change();
}

void CDB_ATOM_NETLIST_BUILDER::set_active_high(CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE port, bool active_high)
{
    ARDWYNNE_ASSERT(atom != nullptr && port >= 0 && port < DB_MAX_INPUT_PORT_TYPE);
    atom->rare().active_high[port] = active_high;
    cdb_count_design_change();
}

void CDB_ATOM_NETLIST_BUILDER::set_floats_high(CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE port, bool floats_high)
{
    ARDWYNNE_ASSERT(atom != nullptr && port >= 0 && port < DB_MAX_INPUT_PORT_TYPE);
    atom->rare().floats_high[port] = floats_high;
    cdb_count_design_change();
}

void CDB_ATOM_NETLIST_BUILDER::set_powers_up(CDB_ATOM_NODE* atom, bool high)
{
    ARDWYNNE_ASSERT(atom != nullptr);
    atom->m_powers_up = high;
    cdb_count_design_change();
}

void CDB_ATOM_NETLIST_BUILDER::set_port_active_high_in(CDB_ATOM_HULM_FF* ff, DB_INPUT_PORT_TYPE port,
                                                       DEV_PHYS_IMPL_ENUM implementation, bool active_high)
{
    ARDWYNNE_ASSERT(ff != nullptr && port >= 0 && port < DB_MAX_INPUT_PORT_TYPE);
    // The key has the implementation first and the port second, the reverse of the parameters.
    // These entries are separate from the per-port value written by set_active_high().
    ff->m_active_high_in[{implementation, port}] = active_high;
    cdb_count_design_change();
}

void CDB_ATOM_NETLIST_BUILDER::set_lutram_slice(CDB_ATOM_WOLMERKV_LUTRAM* lutram, const CDB_RAM_SLICE_INFO& slice,
                                                bool supports_16_bit_deep_mode)
{
    ARDWYNNE_ASSERT(lutram != nullptr);
    lutram->m_slice_info = slice;
    lutram->m_supports_16_bit_deep_mode = supports_16_bit_deep_mode;
    cdb_count_design_change();
}

void CDB_ATOM_NETLIST_BUILDER::set_bit_illegal(CDB_ATOM_NODE* atom, int bit)
{
    ARDWYNNE_ASSERT(atom != nullptr && bit >= 0 && bit <= MAX_BIT);
    // Appends without searching, so marking a bit twice lists it twice. The bit's value in m_bits
    // is untouched.
    atom->rare().illegal_bits.push_back(bit);
    cdb_count_design_change();
}

void CDB_ATOM_NETLIST_BUILDER::set_chip_db_entry(CDB_CHIP_DB_ENTRY* chip)
{
    ARDWYNNE_ASSERT(m_netlist != nullptr);
    m_netlist->m_chip = chip;
    cdb_count_design_change();
}
