#include "cut_lcell_util.h"

namespace
{

// The sum mask of a cell whose LUT reads one driven data input, as that input alone
// computes it: `copy` for a wire, its inverse for an inverter.  Masks of the input alone:
// 0xAAAA, 0xCCCC, 0xF0F0, 0xFF00 for inputs 0 .. 3.
bool single_input_lut(const CDB_ATOM_NODE* atom, bool copy)
{
    const auto* cell = dynamic_cast<const CDB_ATOM_HULM_LCELL_COMB*>(atom);
    if (cell == nullptr)
        return false;
    int input = -1;
    for (const auto& iterm : cell->get_iterms())
    {
        const int lut_input = iterm->get_any_usage_as() - CDB_ATOM_HULM_LCELL_COMB::LUT_INPUT_PORT_FIRST;
        if (lut_input < 0 || lut_input >= CDB_LUTMASK::MAX_INPUTS || iterm->get_source() == nullptr)
            continue;
        if (input >= 0)
            return false;
        input = lut_input;
    }
    if (input < 0)
        return false;
    static const std::uint16_t alone[CDB_LUTMASK::MAX_INPUTS] = {0xAAAA, 0xCCCC, 0xF0F0, 0xFF00};
    const std::uint16_t wire = alone[input];
    const std::uint16_t expected = copy ? wire : static_cast<std::uint16_t>(~wire);
    return cell->get_lutmask().get_bits() == expected;
}

}  // namespace

bool CUT_LCELL_UTIL::atom_is_inverter_lut(const CDB_ATOM_NODE* atom) { return single_input_lut(atom, false); }

bool CUT_LCELL_UTIL::atom_is_wire_lut(const CDB_ATOM_NODE* atom) { return single_input_lut(atom, true); }

bool CUT_LCELL_UTIL::process_inverted_lut_inputs(CDB_ATOM_NODE* atom)
{
    CDB_ATOM_HULM_LCELL_COMB* cell = atom != nullptr ? atom->cast_to_hulm_lcell_comb() : nullptr;
    return cell != nullptr && cell->process_inverted_lut_inputs();
}
