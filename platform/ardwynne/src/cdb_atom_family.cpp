/*
 * Holds what is particular to three atom classes: logic cells with lookup-table masks, registers,
 * and LUT memories. A mask has one bit for each row of a 16-row table, and its operations build
 * the new table in a local variable because they still read old rows while composing it. The logic
 * cell keeps its masks by output port and rewrites them when an input inversion is folded in. Each
 * class also appends its own data to the content record that the netlist writes.
 */
#include "cdb_atom_netlist.h"

#include "ardwynne_internal_error.h"

// ---------------------------------------------------------------------------
// LUT masks

namespace
{

constexpr unsigned LUT_ROWS = 16;

}  // namespace

// Compares each row with the row that differs only in this input; one unequal pair proves the
// dependence. For mask 0xAAAA, rows 0 and 1 differ, so the mask depends on input 0.
bool CDB_LUTMASK::depends_on(int input) const
{
    ARDWYNNE_ASSERT(input >= 0 && input < MAX_INPUTS);
    const unsigned bit = 1u << input;
    for (unsigned i = 0; i < LUT_ROWS; ++i)
    {
        if (get_output(i) != get_output(i ^ bit))
            return true;
    }
    return false;
}

// Row i takes the old value of the row with this input flipped: 0xAAAA inverted at input 0 becomes
// 0x5555, and a second call restores it.
void CDB_LUTMASK::invert_input(int input)
{
    ARDWYNNE_ASSERT(input >= 0 && input < MAX_INPUTS);
    const unsigned bit = 1u << input;
    std::uint16_t bits = 0;
    for (unsigned i = 0; i < LUT_ROWS; ++i)
    {
        if (get_output(i ^ bit))
            bits = static_cast<std::uint16_t>(bits | (1u << i));
    }
    m_bits = bits;
}

// Row i of the new mask reads the old row whose inputs below `input` are those of i, whose
// input `input` is `level`, and whose later inputs are those of i moved up one; the last input
// of i is left out, so the new mask repeats over it.
void CDB_LUTMASK::remove_input(int input, unsigned level)
{
    ARDWYNNE_ASSERT(input >= 0 && input < MAX_INPUTS);
    const unsigned below = (1u << input) - 1u;
    std::uint16_t bits = 0;
    for (unsigned i = 0; i < LUT_ROWS; ++i)
    {
        const unsigned kept = i & (LUT_ROWS / 2 - 1);
        // Removing input 1 at level 1, row 6 has kept = 6 and below = 1, so it reads 0 | 2 | 12 =
        // old row 14.
        const unsigned old = ((kept & below) | (level << input) | ((kept & ~below) << 1)) & (LUT_ROWS - 1);
        if (get_output(old))
            bits = static_cast<std::uint16_t>(bits | (1u << i));
    }
    m_bits = bits;
}

// Fixes the input at 1. Later inputs move down one place, so connections to them must be
// renumbered to match.
void CDB_LUTMASK::make_independent_of(int input) { remove_input(input, 1); }

void CDB_LUTMASK::make_independent_of_bar(int input) { remove_input(input, 0); }

// Repeats a table of 2^num_inputs rows over all 16, so the unused upper inputs have no effect: two
// inputs with value 0x8 give 0x8888. Value bits beyond those rows are ignored.
void CDB_LUTMASK::set_value(int num_inputs, std::uint64_t value)
{
    ARDWYNNE_ASSERT(num_inputs >= 0 && num_inputs <= max_num_inputs);
    const unsigned rows = 1u << num_inputs;
    std::uint16_t bits = 0;
    for (unsigned i = 0; i < LUT_ROWS; ++i)
    {
        if (((value >> (i % rows)) & 1u) != 0)
            bits = static_cast<std::uint16_t>(bits | (1u << i));
    }
    m_bits = bits;
}

// ---------------------------------------------------------------------------
// The logic cell

CDB_ATOM_HULM_LCELL_COMB::CDB_ATOM_HULM_LCELL_COMB(bool synthesized)
    : CDB_ATOM_NODE(CDB_ATOM_HULM_LCELL_COMB_ENUM, synthesized)
{
}

CDB_LUTMASK CDB_ATOM_HULM_LCELL_COMB::get_lutmask_at_oterm(const CDB_ATOM_OTERM* oterm) const
{
    if (oterm == nullptr || oterm->get_my_node() != this)
        return CDB_LUTMASK();
    return get_lutmask(oterm->get_port_type());
}

// A port without an entry yields a default-constructed mask, so the result alone does not tell
// whether a mask was set.
CDB_LUTMASK CDB_ATOM_HULM_LCELL_COMB::get_lutmask(DB_OUTPUT_PORT_TYPE port) const
{
    auto it = m_lutmasks.find(port);
    return it == m_lutmasks.end() ? CDB_LUTMASK() : it->second;
}

void CDB_ATOM_HULM_LCELL_COMB::set_lutmask(const CDB_LUTMASK& mask, DB_OUTPUT_PORT_TYPE port)
{
    ARDWYNNE_ASSERT(port >= 0 && port < DB_MAX_OUTPUT_PORT_TYPE);
    m_lutmasks[port] = mask;
    cdb_count_design_change();
}

void CDB_ATOM_HULM_LCELL_COMB::set_alternating_carry(bool alternating)
{
    m_alternating_carry = alternating;
    cdb_count_design_change();
}

void CDB_ATOM_HULM_LCELL_COMB::append_class_content(CDB_CONTENT_WRITER& out) const
{
    out.put32(m_alternating_carry);
    out.put32(static_cast<std::int32_t>(m_lutmasks.size()));
    for (const auto& [port, mask] : m_lutmasks)
    {
        out.put32(port);
        out.put32(mask.get_bits());
    }
}

void CDB_ATOM_HULM_LCELL_COMB::set_sum_lutmask(const CDB_LUTMASK& mask, bool all_outputs)
{
    if (all_outputs)
    {
        // Only ports that already have a mask are rewritten here; the sum port gets one in either
        // case.
        for (auto& entry : m_lutmasks)
            entry.second = mask;
    }
    m_lutmasks[SUM_OUTPUT_PORT] = mask;
    cdb_count_design_change();
}

// Clears the inversion of each LUT input and inverts that input in every mask instead, which
// leaves the cell's function unchanged. Both steps must go together. Inputs are matched by usage,
// not by port.
bool CDB_ATOM_HULM_LCELL_COMB::process_inverted_lut_inputs()
{
    bool folded = false;
    for (const std::unique_ptr<CDB_ATOM_ITERM>& t : get_iterms())
    {
        const int lut_input = t->get_any_usage_as() - LUT_INPUT_PORT_FIRST;
        if (lut_input < 0 || lut_input >= CDB_LUTMASK::MAX_INPUTS || !t->is_inverted())
            continue;
        t->set_inverted(false);
        for (auto& entry : m_lutmasks)
            entry.second.invert_input(lut_input);
        folded = true;
    }
    cdb_count_design_change();
    return folded;
}

// ---------------------------------------------------------------------------
// The register

CDB_ATOM_HULM_FF::LOCATION_LISTENER CDB_ATOM_HULM_FF::s_location_listener = nullptr;

CDB_ATOM_HULM_FF::CDB_ATOM_HULM_FF(bool synthesized) : CDB_ATOM_NODE(CDB_ATOM_HULM_FF_ENUM, synthesized) {}

// A polarity given for this implementation wins; otherwise the atom's general polarity for the
// port applies.
bool CDB_ATOM_HULM_FF::port_is_active_high(DB_INPUT_PORT_TYPE port, DEV_PHYS_IMPL_ENUM implementation) const
{
    auto it = m_active_high_in.find({implementation, port});
    return it != m_active_high_in.end() ? it->second : is_active_high(port);
}

// Called by set_location once the new location is stored, so the listener, shared by all
// registers, can read it from the atom.
void CDB_ATOM_HULM_FF::location_set()
{
    if (s_location_listener != nullptr)
        s_location_listener(this);
}

void CDB_ATOM_HULM_FF::append_class_content(CDB_CONTENT_WRITER& out) const
{
    out.put32(static_cast<std::int32_t>(m_active_high_in.size()));
    for (const auto& [key, active_high] : m_active_high_in)
    {
        out.put32(key.first);
        out.put32(key.second);
        out.put32(active_high);
    }
}

void CDB_ATOM_WOLMERKV_LUTRAM::append_class_content(CDB_CONTENT_WRITER& out) const
{
    out.put32(m_slice_info.get_logical_depth());
    out.put32(m_supports_16_bit_deep_mode);
}
