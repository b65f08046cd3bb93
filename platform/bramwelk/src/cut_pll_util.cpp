#include "cut_pll_util.h"

#include "cut_attribute_read.h"
#include "dygr.h"

namespace
{

// Where a location sits on the placement grid.
struct PLACE
{
    bool known = false;
    bool left = false, right = false, bottom = false, top = false;
    int index = -1;
};

PLACE place_of(DYGR_DIE_INFO* die, int location_index)
{
    PLACE place;
    if (die == nullptr || location_index < 0)
        return place;
    if (!die->is_data_loaded(DYGR_DATA_PLACE) && !die->load_data(DYGR_DATA_PLACE, ""))
        return place;
    DEV_LOCATION location;
    const DYGR_PLACE_INFO* grid = die->get_place_info();
    if (!die->get_location(location_index, location) || grid->get_nx() <= 0 || grid->get_ny() <= 0)
        return place;
    const int x = location.get_data(DEV_LOCATION_X);
    const int y = location.get_data(DEV_LOCATION_Y);
    place.known = true;
    place.left = x == 0;
    place.right = x == grid->get_nx() - 1;
    place.bottom = y == 0;
    place.top = y == grid->get_ny() - 1;
    place.index = location.get_data(DEV_LOCATION_INDEX);
    return place;
}

}  // namespace

int CDB_ATOM_PLL_INTERNAL_PARAMETERS::get_clk_counter(int port, int literal) const
{
    return cut_attribute(m_atom, cut_pll_clk_counter_key(port, literal), -1);
}

bool CDB_ATOM_PLL_INTERNAL_PARAMETERS::get_counter_use_casc_in(int counter) const
{
    return cut_attribute_flag(m_atom, cut_pll_counter_use_casc_in_key(counter));
}

int CDB_ATOM_PLL_INTERNAL_PARAMETERS::get_vco_post_scale() const
{
    return cut_attribute(m_atom, CUT_ATTR_PLL_VCO_POST_SCALE, 1);
}

int CUT_PLL_UTIL::get_pll_type(const CDB_ATOM_NODE* atom) { return cut_attribute(atom, CUT_ATTR_PLL_TYPE, -1); }

int CUT_PLL_UTIL::get_primary_clock(const CDB_ATOM_NODE* atom)
{
    return cut_attribute(atom, CUT_ATTR_PLL_PRIMARY_CLOCK, 0);
}

bool CUT_PLL_UTIL::is_used_as_hssi_pll(const CDB_ATOM_NODE* atom) { return cut_attribute_flag(atom, CUT_ATTR_PLL_USED_AS_HSSI_PLL); }

bool CUT_PLL_UTIL::skip_set_pll_compensation_mode_to_lvds_check(const CDB_ATOM_NODE* atom)
{
    return cut_attribute_flag(atom, CUT_ATTR_PLL_SKIP_LVDS_COMPENSATION_CHECK);
}

CDB_PLL_CLOCK_TYPE_ENUM CUT_PLL_UTIL::get_compensate_clock(const CDB_ATOM_NODE* atom)
{
    return static_cast<CDB_PLL_CLOCK_TYPE_ENUM>(cut_attribute(atom, CUT_ATTR_PLL_COMPENSATE_CLOCK, CDB_PLL_CLOCK_NONE));
}

CDB_ATOM_ITERM_GLOBAL_TYPE_ENUM CUT_PLL_UTIL::get_compensated_clkout_global_type(const CDB_ATOM_NODE* atom)
{
    return static_cast<CDB_ATOM_ITERM_GLOBAL_TYPE_ENUM>(
        cut_attribute(atom, CUT_ATTR_PLL_COMPENSATED_CLKOUT_GLOBAL_TYPE, CDB_ATOM_ITERM_GLOBAL_TYPE_NONE));
}

int CUT_PLL_UTIL::get_num_of_clk(const CDB_ATOM_NODE* atom) { return cut_attribute(atom, CUT_ATTR_PLL_NUM_OF_CLK, 0); }

int CUT_PLL_UTIL::get_num_of_inclk(const CDB_ATOM_NODE* atom) { return cut_attribute(atom, CUT_ATTR_PLL_NUM_OF_INCLK, 0); }

CDB_ATOM_PLL_INTERNAL_PARAMETERS CUT_PLL_UTIL::get_real_internal_parameters(const CDB_ATOM_NODE* atom)
{
    return CDB_ATOM_PLL_INTERNAL_PARAMETERS(atom);
}

int CUT_PLL_UTIL::get_counter_total_count(const CDB_ATOM_PLL_INTERNAL_PARAMETERS& parameters, int counter)
{
    return cut_attribute(parameters.m_atom, cut_pll_counter_total_count_key(counter), 1);
}

int CUT_PLL_UTIL::get_nominal_vco_period(const CDB_ATOM_NODE* atom, int default_period)
{
    return cut_attribute(atom, CUT_ATTR_PLL_NOMINAL_VCO_PERIOD, default_period);
}

bool CUT_PLL_UTIL::is_vco_post_scale_supported(const CDB_ATOM_NODE* atom)
{
    return cut_attribute_flag(atom, CUT_ATTR_PLL_VCO_POST_SCALE_SUPPORTED);
}

bool CUT_PLL_UTIL::set_int_data(CDB_ATOM_NODE* atom, CGA_INT_DATA_ENUM setting, int value)
{
    return cga_current_interface()->set_int_data(atom, setting, value);
}

bool CUT_FFPLL_INFO::get_fractional_pll_m_divider(const CDB_ATOM_NODE* atom, int& m_divider)
{
    return atom != nullptr && atom->get_attribute(CUT_ATTR_FFPLL_M_DIVIDER, &m_divider);
}

bool CUT_FFPLL_INFO::get_fractional_pll_output_frequency(const CDB_ATOM_NODE* atom, BIG_TIME& frequency)
{
    int khz = 0;
    if (atom == nullptr || !atom->get_attribute(CUT_ATTR_FFPLL_OUTPUT_FREQUENCY_KHZ, &khz))
        return false;
    frequency = BIG_TIME(khz, BIG_TIME::TU_KHZ);
    return true;
}

bool CUT_FFPLL_INFO::is_fractional_pll_in_integer_mode(const CDB_ATOM_NODE* atom, bool& integer_mode)
{
    int value = 0;
    if (atom == nullptr || !atom->get_attribute(CUT_ATTR_FFPLL_INTEGER_MODE, &value))
        return false;
    integer_mode = value != 0;
    return true;
}

bool CUT_FFPLL_LOC_INFO::is_top_bottom_pll(DYGR_DIE_INFO* die, int location_index)
{
    const PLACE place = place_of(die, location_index);
    return place.top || place.bottom;
}

bool CUT_FFPLL_LOC_INFO::is_left_right_pll(DYGR_DIE_INFO* die, int location_index, bool* left, bool* right)
{
    const PLACE place = place_of(die, location_index);
    if (left != nullptr)
        *left = place.left;
    if (right != nullptr)
        *right = place.right;
    return place.left || place.right;
}

bool CUT_FFPLL_LOC_INFO::check_corner_core_pll(DYGR_DIE_INFO* die, int location_index, bool* bottom_left,
                                               bool* bottom_right, bool* top_left, bool* top_right, bool* core)
{
    const PLACE place = place_of(die, location_index);
    *bottom_left = place.bottom && place.left;
    *bottom_right = place.bottom && place.right;
    *top_left = place.top && place.left;
    *top_right = place.top && place.right;
    *core = place.known && !place.left && !place.right && !place.bottom && !place.top;
    return place.known;
}

int CUT_FFPLL_LOC_INFO::get_fractional_pll_index(DYGR_DIE_INFO* die, int location_index)
{
    return place_of(die, location_index).index;
}

bool CUT_FFPLL_LOC_INFO::is_clocked_by_clock_network(const CDB_ATOM_NODE* atom)
{
    return cut_attribute_flag(atom, CUT_ATTR_PLL_CLOCKED_BY_CLOCK_NETWORK);
}
