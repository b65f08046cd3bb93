/*
 * Answers questions about PLL atoms and about PLL locations on a die. Atom questions go through
 * attribute and flag, location questions through die_item; these turn null pointers, negative keys
 * or indexes and failed lookups into a fallback value, so the getters need no checks of their own.
 * CDB_ATOM_PLL_INTERNAL_PARAMETERS is a view of one atom whose getters look the values up when
 * called. set_int_data is the one writer, and goes through the current CGA interface instead of
 * the numbered attributes.
 */
#include "cut_pll_util.h"

#include "dev_die_info.h"

namespace
{

int attribute(const CDB_ATOM_NODE* atom, int key, int fallback)
{
    int value = fallback;
    if (atom != nullptr && key >= 0)
        atom->get_attribute(key, &value);
    return value;
}

bool flag(const CDB_ATOM_NODE* atom, int key) { return attribute(atom, key, 0) != 0; }

int die_item(const DEV_DIE_INFO* die, int location_index, DEV_DIE_INFO_INT_DATA_ENUM item)
{
    int value = -1;
    // The sign is tested before the cast, which would turn an index of -1 into a huge unsigned
    // one. After a failed lookup -1 is returned outright, whatever value holds by then.
    if (die == nullptr || location_index < 0 || !die->get_int_data(static_cast<unsigned>(location_index), item, &value))
        return -1;
    return value;
}

}  // namespace

int CDB_ATOM_PLL_INTERNAL_PARAMETERS::get_clk_counter(int port, int literal) const
{
    return attribute(m_atom, cut_pll_clk_counter_key(port, literal), -1);
}

bool CDB_ATOM_PLL_INTERNAL_PARAMETERS::get_counter_use_casc_in(int counter) const
{
    return flag(m_atom, cut_pll_counter_use_casc_in_key(counter));
}

int CDB_ATOM_PLL_INTERNAL_PARAMETERS::get_vco_post_scale() const
{
    // An absent scale reads as 1, not as the -1 of get_clk_counter, so a caller cannot tell it
    // from a recorded 1.
    return attribute(m_atom, CUT_ATTR_PLL_VCO_POST_SCALE, 1);
}

int CUT_PLL_UTIL::get_pll_type(const CDB_ATOM_NODE* atom) { return attribute(atom, CUT_ATTR_PLL_TYPE, -1); }

int CUT_PLL_UTIL::get_primary_clock(const CDB_ATOM_NODE* atom)
{
    return attribute(atom, CUT_ATTR_PLL_PRIMARY_CLOCK, 0);
}

bool CUT_PLL_UTIL::is_used_as_hssi_pll(const CDB_ATOM_NODE* atom) { return flag(atom, CUT_ATTR_PLL_USED_AS_HSSI_PLL); }

bool CUT_PLL_UTIL::skip_set_pll_compensation_mode_to_lvds_check(const CDB_ATOM_NODE* atom)
{
    return flag(atom, CUT_ATTR_PLL_SKIP_LVDS_COMPENSATION_CHECK);
}

CDB_PLL_CLOCK_TYPE_ENUM CUT_PLL_UTIL::get_compensate_clock(const CDB_ATOM_NODE* atom)
{
    return static_cast<CDB_PLL_CLOCK_TYPE_ENUM>(attribute(atom, CUT_ATTR_PLL_COMPENSATE_CLOCK, CDB_PLL_CLOCK_NONE));
}

CDB_ATOM_ITERM_GLOBAL_TYPE_ENUM CUT_PLL_UTIL::get_compensated_clkout_global_type(const CDB_ATOM_NODE* atom)
{
    return static_cast<CDB_ATOM_ITERM_GLOBAL_TYPE_ENUM>(
        attribute(atom, CUT_ATTR_PLL_COMPENSATED_CLKOUT_GLOBAL_TYPE, CDB_ATOM_ITERM_GLOBAL_TYPE_NONE));
}

int CUT_PLL_UTIL::get_num_of_clk(const CDB_ATOM_NODE* atom) { return attribute(atom, CUT_ATTR_PLL_NUM_OF_CLK, 0); }

int CUT_PLL_UTIL::get_num_of_inclk(const CDB_ATOM_NODE* atom) { return attribute(atom, CUT_ATTR_PLL_NUM_OF_INCLK, 0); }

CDB_ATOM_PLL_INTERNAL_PARAMETERS CUT_PLL_UTIL::get_real_internal_parameters(const CDB_ATOM_NODE* atom)
{
    // Nothing is read yet: the getters go to the atom at each call, so they see attributes set
    // after this point.
    return CDB_ATOM_PLL_INTERNAL_PARAMETERS(atom);
}

int CUT_PLL_UTIL::get_counter_total_count(const CDB_ATOM_PLL_INTERNAL_PARAMETERS& parameters, int counter)
{
    return attribute(parameters.m_atom, cut_pll_counter_total_count_key(counter), 1);
}

int CUT_PLL_UTIL::get_nominal_vco_period(const CDB_ATOM_NODE* atom, int default_period)
{
    // The caller supplies the answer for an atom without a recorded period.
    return attribute(atom, CUT_ATTR_PLL_NOMINAL_VCO_PERIOD, default_period);
}

bool CUT_PLL_UTIL::is_vco_post_scale_supported(const CDB_ATOM_NODE* atom)
{
    return flag(atom, CUT_ATTR_PLL_VCO_POST_SCALE_SUPPORTED);
}

bool CUT_PLL_UTIL::set_int_data(CDB_ATOM_NODE* atom, CGA_INT_DATA_ENUM setting, int value)
{
    return cga_current_interface()->set_int_data(atom, setting, value);
}

bool CUT_FFPLL_LOC_INFO::is_top_bottom_pll(const DEV_DIE_INFO* die, int location_index)
{
    const int side = die_item(die, location_index, DEV_DIE_INFO_INT_SIDE);
    return side == GEN_SIDE_TOP || side == GEN_SIDE_BOTTOM;
}

bool CUT_FFPLL_LOC_INFO::is_left_right_pll(const DEV_DIE_INFO* die, int location_index, bool* left, bool* right)
{
    const int side = die_item(die, location_index, DEV_DIE_INFO_INT_SIDE);
    // Both outputs are written whenever they are given, also when the result is false, so a
    // caller's earlier values do not survive the call. Either pointer may be null.
    if (left != nullptr)
        *left = side == GEN_SIDE_LEFT;
    if (right != nullptr)
        *right = side == GEN_SIDE_RIGHT;
    return side == GEN_SIDE_LEFT || side == GEN_SIDE_RIGHT;
}

int CUT_FFPLL_LOC_INFO::get_fractional_pll_index(const DEV_DIE_INFO* die, int location_index)
{
    return die_item(die, location_index, DEV_DIE_INFO_INT_FRACTIONAL_PLL_INDEX);
}

bool CUT_FFPLL_LOC_INFO::is_clocked_by_clock_network(const CDB_ATOM_NODE* atom)
{
    return flag(atom, CUT_ATTR_PLL_CLOCKED_BY_CLOCK_NETWORK);
}
