// Family information manager base: waveforms, edge rates, back-bias speeds, timing-model nodes
// and values of routing elements, statistical local variation and PLL positions.
#include "tis_family_info_manager.h"

#include <cstdio>
#include <string>

#include "cdb_pwr_tile_setting_info.h"
#include "cdb_re_netlist.h"
#include "dev_device.h"
#include "dygr.h"
#include "nlspc.h"
#include "ombrel_internal_error.h"
#include "tis_common_util.h"
#include "tis_family_info_manager_tables.h"
#include "cdb_re_netlist.h"
#include "tis_re_delay_tree.h"

namespace
{
// Number of points that setup_initial_waveform_pwl demands. It matches the index range 0 to 9
// named in the error text of get_waveform_point, so the two have to change together.
constexpr int NUM_PWL_WAVEFORM_POINTS = 10;
constexpr int EDGE_CODE_RISING = 32;
constexpr int EDGE_CODE_FALLING = 24;
// Time of the last point of a ramp waveform, in seconds. A ramp has to be shorter than these 3000
// ps for the three points to stay in time order.
constexpr double WAVEFORM_END_S = 3e-9;
// These constants cast plain numbers into the timing model's enums. The compiler does not check
// them against the enum definitions, so renumbering an enum silently redirects the lookups.
constexpr DTM_NODE_ENUM DTM_RISE = static_cast<DTM_NODE_ENUM>(61);
constexpr DTM_NODE_ENUM DTM_FALL = static_cast<DTM_NODE_ENUM>(60);
constexpr DTM_NODE_ENUM DTM_VBB_HIGH_SPEED = static_cast<DTM_NODE_ENUM>(161);
constexpr DTM_NODE_ENUM DTM_VBB_LOW_POWER = static_cast<DTM_NODE_ENUM>(162);
constexpr DTM_ENUM DTM_FANOUT_INDEPENDENT_EDGE_RATE = static_cast<DTM_ENUM>(532);
constexpr DTM_ENUM DTM_OUTPUT_BUFFER_EVEN = static_cast<DTM_ENUM>(527);
constexpr DTM_ENUM DTM_OUTPUT_BUFFER_ODD = static_cast<DTM_ENUM>(528);
constexpr DTM_ENUM DTM_OUTPUT_BUFFER_LOCAL_LINE = static_cast<DTM_ENUM>(529);
constexpr DTM_NODE_ENUM DTM_PWL_TIME_PS = static_cast<DTM_NODE_ENUM>(389);
constexpr DTM_NODE_ENUM DTM_PWL_VOLTAGE_MV = static_cast<DTM_NODE_ENUM>(390);

// Unchecked cast that lets a computed number serve as a lookup key. Fanouts go through it as they
// are, so a fanout of 3 is looked up as the node enum with value 3.
DTM_NODE_ENUM node_enum(int value)
{
    return static_cast<DTM_NODE_ENUM>(value);
}

bool listed(const int* types, int count, CDB_RE_TYPE re_type)
{
    for (int i = 0; i < count; ++i)
    {
        if (types[i] == re_type)
            return true;
    }
    return false;
}

// Takes the wrapper from the pool and hands it to the list. The waveform builders give wrappers
// back through free_list with the same pool, so list and pool must stay paired. Time is in
// seconds, voltage in volts.
NLSPC_WAVE_POINT_WRAPPER* append_point(NLSPC_WAVE_POINT_LIST* list, NLSPC_WAVE_POINT_LIST* pool, double time_s,
                                       double voltage)
{
    NLSPC_WAVE_POINT_WRAPPER* point = pool->new_wrapper();
    point->set(time_s, voltage);
    list->push_back_wrapper(point);
    return point;
}
}  // namespace

// Builds a three-point ramp between 0 and m_vdd that is then held flat to the end time. With
// ramp_ps = 50, a rising edge gets (0, 0), (50e-12, m_vdd) and (3e-9, m_vdd); a falling edge
// mirrors the voltages. The routing element type has no influence.
void TIS_FAMILY_INFO_MANAGER::setup_initial_waveform(NLSPC_WAVE_POINT_LIST* list, NLSPC_WAVE_POINT_LIST* pool,
                                                     TIS_TRANSITION_ENUM transition, CDB_RE_TYPE, int ramp_ps)
{
    // Emptying the list first lets a caller reuse it; otherwise the new points would follow those
    // of the previous waveform.
    list->free_list(pool);
    const double ramp_s = ramp_ps * 1e-12;
    if (transition == TIS_TRANSITION_RISING)
    {
        list->set_edge_code(EDGE_CODE_RISING);
        append_point(list, pool, 0.0, 0.0);
        append_point(list, pool, ramp_s, m_vdd);
        append_point(list, pool, WAVEFORM_END_S, m_vdd);
    }
    else if (transition == TIS_TRANSITION_FALLING)
    {
        list->set_edge_code(EDGE_CODE_FALLING);
        append_point(list, pool, 0.0, m_vdd);
        append_point(list, pool, ramp_s, 0.0);
        append_point(list, pool, WAVEFORM_END_S, 0.0);
    }
    else
    {
        char text[64];
        std::snprintf(text, sizeof(text), "Invaild transition (%d)", static_cast<int>(transition));
        TIS_INTERNAL_ERROR(text);
    }
}

// Converts table points from picoseconds and millivolts to seconds and volts, so (120, 450)
// becomes 120e-12 s and 0.45 V. Points are appended in the given order without sorting, and no
// edge code is set here, unlike in setup_initial_waveform.
void TIS_FAMILY_INFO_MANAGER::setup_initial_waveform_pwl(NLSPC_WAVE_POINT_LIST* list, NLSPC_WAVE_POINT_LIST* pool,
                                                         const std::vector<std::pair<int, int>>& waveform_vector)
{
    list->free_list(pool);
    const size_t num_pwl_waveform_points = NUM_PWL_WAVEFORM_POINTS;
    TIS_ASSERT(waveform_vector.size() == num_pwl_waveform_points);
    for (const std::pair<int, int>& point : waveform_vector)
        append_point(list, pool, point.first * 1e-12, point.second * 0.001);
}

// Looks up one point of a stored waveform. A negative fanout selects the fanout-independent
// waveform; zero or more selects the one for that fanout, output buffer and back-bias speed. Both
// outputs are written even when the result is false, so they may then hold DTM_ILLEGAL_DELAY and
// must not be used.
bool TIS_FAMILY_INFO_MANAGER::get_waveform_point(int index, unsigned gid, int fanout, TIS_TRANSITION_ENUM transition,
                                                 CDB_RE_TYPE dst, int& time_ps, int& voltage_mv)
{
    const CDB_RE_TYPE re_type = get_re_type_for_gid(gid);
    TIS_ASSERT(re_type == CDB_RE_LE_BUFFER_ENUM || re_type == CDB_RE_LOCAL_LINE_ENUM);
    const DTM_ENUM point = DTM_NODE::get_dtm_point_enum_for_index(index);
    if (point == DTM_NONE)
        TIS_INTERNAL_ERROR("PWL waveform points can be indexed 0-9 only");

    const DTM_NODE* block_dtm_node = nullptr;
    DTM_ENUM output_buffer_type = DTM_FANOUT_INDEPENDENT_EDGE_RATE;
    if (fanout < 0)
    {
        // The fanout-independent data sits on the node without a back-bias level, hence
        // DTM_NODE_NONE rather than the speed of the gid.
        block_dtm_node = get_dtm_node_for_re_type(re_type, dst, transition, DTM_NODE_NONE);
    }
    else
    {
        block_dtm_node = get_dtm_node_for_re_type(re_type, dst, transition, get_vbb_speed_of_gid(gid));
        output_buffer_type = get_dtm_enum_for_route_element(m_route_info->get_route_element(gid), re_type);
        TIS_ASSERT(output_buffer_type != DTM_NONE);
    }
    TIS_ASSERT(block_dtm_node != 0);
    // Time and voltage share the same key path and differ only in the last key. Changing one call
    // without the other would pair values of different points.
    time_ps = block_dtm_node->get_node_delay(output_buffer_type, node_enum(fanout), node_enum(point), DTM_PWL_TIME_PS);
    voltage_mv =
        block_dtm_node->get_node_delay(output_buffer_type, node_enum(fanout), node_enum(point), DTM_PWL_VOLTAGE_MV);
    // A point counts only if both halves exist in the model.
    return time_ps != DTM_ILLEGAL_DELAY && voltage_mv != DTM_ILLEGAL_DELAY;
}

// Reads the edge rate from the node without back bias, the same node get_waveform_point uses for a
// negative fanout. The value is returned as found, so DTM_ILLEGAL_DELAY reaches the caller.
int TIS_FAMILY_INFO_MANAGER::get_fanout_independent_edge_rate(unsigned gid, TIS_TRANSITION_ENUM transition,
                                                              CDB_RE_TYPE dst)
{
    const DTM_NODE* block_dtm_node = get_dtm_node_for_re_type(get_re_type_for_gid(gid), dst, transition, DTM_NODE_NONE);
    TIS_ASSERT(block_dtm_node != 0);
    return block_dtm_node->get_node_delay(DTM_FANOUT_INDEPENDENT_EDGE_RATE);
}

// Here the back-bias speed picks the node, then the output buffer and the fanout pick the value in
// it. As with the fanout-independent rate, DTM_ILLEGAL_DELAY is not filtered out.
int TIS_FAMILY_INFO_MANAGER::get_fanout_dependent_edge_rate(unsigned gid, int fanout, TIS_TRANSITION_ENUM transition,
                                                            CDB_RE_TYPE dst)
{
    const CDB_RE_TYPE re_type = get_re_type_for_gid(gid);
    const DTM_NODE* block_dtm_node = get_dtm_node_for_re_type(re_type, dst, transition, get_vbb_speed_of_gid(gid));
    TIS_ASSERT(block_dtm_node != 0);
    const DTM_ENUM output_buffer_type = get_dtm_enum_for_route_element(m_route_info->get_route_element(gid), re_type);
    TIS_ASSERT(output_buffer_type != DTM_NONE);
    return block_dtm_node->get_node_delay(output_buffer_type, node_enum(fanout));
}

// Finds the timing-model node for a source type and edge. For local lines and LE buffers, the
// destination and back-bias speed decide the path. For other sources both are ignored and a table
// of type ranges supplies it.
DTM_NODE* TIS_FAMILY_INFO_MANAGER::get_dtm_node_for_re_type(CDB_RE_TYPE src, CDB_RE_TYPE dst,
                                                            TIS_TRANSITION_ENUM transition, DTM_NODE_ENUM vbb)
{
    DTM_NODE_ENUM t = DTM_FALL;
    if (transition == TIS_TRANSITION_RISING)
        t = DTM_RISE;
    else
        TIS_ASSERT(transition == TIS_TRANSITION_FALLING);

    // These sources are filed under the cell they drive, so dst must map to a combinational cell
    // or a flip-flop. The speed, if there is one, is an extra level above the cell.
    if (src == CDB_RE_LOCAL_LINE_ENUM || src == CDB_RE_LE_BUFFER_ENUM)
    {
        const DTM_NODE_ENUM parent_dtm_enum = get_dtm_node_enum_from_cdb_re_type(dst);
        TIS_ASSERT(parent_dtm_enum == DTM_MT_LCELL_COMB || parent_dtm_enum == DTM_MT_LCELL_FF);
        if (vbb == DTM_NODE_NONE)
            return m_dtm_root_node->get_node(parent_dtm_enum, t);
        return m_dtm_root_node->get_node(vbb, parent_dtm_enum, t);
    }

    // Start from the catch-all row, which stays in force when no range contains src. Ranges
    // include both ends and the first match wins, so table order matters if ranges overlap.
    const TIS_RE_TYPE_RANGE_PATH* row = &TIS_DTM_PATH_OTHER;
    for (int i = 0; i < TIS_DTM_PATH_TABLE_SIZE; ++i)
    {
        if (src >= TIS_DTM_PATH_TABLE[i].first && src <= TIS_DTM_PATH_TABLE[i].last)
        {
            row = &TIS_DTM_PATH_TABLE[i];
            break;
        }
    }
    // A row holds four keys, where TIS_PATH_T marks the place of the edge. Replacing it here lets
    // one row serve both rising and falling.
    DTM_NODE_ENUM path[4];
    for (int i = 0; i < 4; ++i)
        path[i] = row->path[i] == TIS_PATH_T ? t : node_enum(row->path[i]);
    return m_dtm_root_node->get_node(path[0], path[1], path[2], path[3]);
}

DTM_ENUM TIS_FAMILY_INFO_MANAGER::get_dtm_enum_for_route_element(const DYGR_ROUTE_ELEMENT* route_element,
                                                                 CDB_RE_TYPE src)
{
    TIS_ASSERT(route_element != 0);
    if (src == CDB_RE_LOCAL_LINE_ENUM)
        return DTM_OUTPUT_BUFFER_LOCAL_LINE;
    // Parity of the element index picks the buffer: index 6 gives even, index 7 gives odd.
    // Comparing with != 0 also classifies a negative odd index correctly, since its remainder is
    // -1.
    return (route_element->get_element_index() % 2) != 0 ? DTM_OUTPUT_BUFFER_ODD : DTM_OUTPUT_BUFFER_EVEN;
}

// --- Back-bias speeds -------------------------------------------------------------------------

DTM_NODE_ENUM TIS_FAMILY_INFO_MANAGER::convert_tile_setting_to_dtm_node_enum(CDB_PWR_TILE_SETTING_ENUM setting) const
{
    switch (setting)
    {
    case CDB_PWR_TILE_SETTING_NONE:
        return DTM_NODE_NONE;
    case CDB_PWR_TILE_SETTING_HIGH_SPEED:
        return DTM_VBB_HIGH_SPEED;
    case CDB_PWR_TILE_SETTING_LOW_POWER:
        return DTM_VBB_LOW_POWER;
    default:
        TIS_INTERNAL_ERROR("Unexpected tile setting");
        return DTM_NODE_NONE;
    }
}

// A chip-wide setting overrides the per-tile list, so the tile number is not even checked in that
// case. Without setting info there is no speed at all.
DTM_NODE_ENUM TIS_FAMILY_INFO_MANAGER::get_vbb_speed_of_tile(int tile) const
{
    if (m_pwr_tile_setting_info == nullptr)
        return DTM_NODE_NONE;
    const CDB_PWR_TILE_SETTING_ENUM global = m_pwr_tile_setting_info->get_global_setting();
    if (global != CDB_PWR_TILE_SETTING_NONE)
        return convert_tile_setting_to_dtm_node_enum(global);
    // A tile the chip entry's list does not reach is no tile of this chip.
    if (tile < 0 || tile >= m_pwr_tile_setting_info->get_num_tile_settings())
        TIS_INTERNAL_ERROR("Unexpected tile setting");
    return convert_tile_setting_to_dtm_node_enum(m_pwr_tile_setting_info->get_tile_setting(tile));
}

// A default setting of NONE switches back-bias lookup off before any tile is searched. A gid that
// belongs to no tile also has no speed.
DTM_NODE_ENUM TIS_FAMILY_INFO_MANAGER::get_vbb_speed_of_gid(unsigned gid) const
{
    if (m_default_tile_setting == CDB_PWR_TILE_SETTING_NONE)
        return DTM_NODE_NONE;
    const int tile = dygr_get_tile_id(m_die_info, gid);
    if (tile == -1)
        return DTM_NODE_NONE;
    return get_vbb_speed_of_tile(tile);
}

DTM_NODE_ENUM TIS_FAMILY_INFO_MANAGER::get_vbb_speed_of_atom(CDB_ATOM_NODE* atom) const
{
    if (m_default_tile_setting == CDB_PWR_TILE_SETTING_NONE)
        return DTM_NODE_NONE;
    const int location_index = atom->get_location_index();
    // An atom without a location has no tile to ask, so it gets the default setting instead of no
    // speed.
    if (location_index == -1)
        return convert_tile_setting_to_dtm_node_enum(m_default_tile_setting);
    const int tile = dygr_get_tile_id(m_die_info, static_cast<unsigned>(location_index));
    if (tile == -1)
        return DTM_NODE_NONE;
    return get_vbb_speed_of_tile(tile);
}

// An implicit LEIM is located by its index together with the gid. An index of -1 means there is
// none, and the result is then DTM_NODE_NONE.
DTM_NODE_ENUM TIS_FAMILY_INFO_MANAGER::get_vbb_speed_of_implicit_leim(int leim_index, unsigned gid) const
{
    if (m_default_tile_setting == CDB_PWR_TILE_SETTING_NONE || leim_index == -1)
        return DTM_NODE_NONE;
    const int tile = dygr_get_tile_id_of_implicit_leim(m_die_info, gid, leim_index);
    if (tile == -1)
        return DTM_NODE_NONE;
    return get_vbb_speed_of_tile(tile);
}

DTM_NODE_ENUM TIS_FAMILY_INFO_MANAGER::get_vbb_speed_of_implicit_leim(TIS_RE_DELAY_TREE_NODE* node, unsigned gid) const
{
    return get_vbb_speed_of_implicit_leim(node->get_leim_idx(), gid);
}

// Maps a grid position to its region and uses the region number as the tile number. The grid is
// stored column by column, with m_stride entries per x.
DTM_NODE_ENUM TIS_FAMILY_INFO_MANAGER::get_vbb_speed_at_location(int x, int y) const
{
    const DYGR_BACK_BIAS_REGION_INFO& grid = m_place_info->get_back_bias_region_info();
    if (grid.m_regions.empty())
        return DTM_NODE_NONE;
    // A location outside the grid lies in no region.
    if (x < 0 || y < 0 || y >= grid.m_stride)
        return DTM_NODE_NONE;
    // With a stride of 40, (3, 5) is entry 125. The earlier check on y matters because (3, 45)
    // would give 165, which is really (4, 5). The wide type keeps the product from overflowing
    // before x is bounded by the size check.
    const long long entry = static_cast<long long>(x) * grid.m_stride + y;
    if (entry >= static_cast<long long>(grid.m_regions.size()))
        return DTM_NODE_NONE;
    const int region = grid.m_regions[static_cast<size_t>(entry)];
    if (region == -1)
        return DTM_NODE_NONE;
    return get_vbb_speed_of_tile(region);
}

// Adds up no delays; it is a single lookup whose first three keys come from the driven type, port
// and element index. The first parameter is unused.
int TIS_FAMILY_INFO_MANAGER::get_dtm_constant_atom_oterm_delay(CDB_RE_TYPE, CDB_RE_TYPE driven, DB_OUTPUT_PORT_TYPE port,
                                                               unsigned gid, const DTM_NODE* node, DTM_NODE_ENUM a,
                                                               DTM_NODE_ENUM b)
{
    TIS_ASSERT(node != 0);
    // A gid that is no route element has no element index, so 0 stands in for it.
    const int element_index =
        m_die_info->is_route_element(gid) ? m_route_info->get_route_element(gid)->get_element_index() : 0;
    DTM_ENUM e1 = DTM_NONE;
    DTM_ENUM e2 = DTM_NONE;
    DTM_NODE_ENUM e3 = DTM_NODE_NONE;
    load_constant_atom_oterm_delay_dtm_enums(driven, port, element_index, &e1, &e2, &e3);
    const int delay = node->get_node_delay(e2, node_enum(e1), e3, a, b);
    // A missing entry counts as zero delay, so callers cannot tell it from a stored zero.
    return delay == DTM_ILLEGAL_DELAY ? 0 : delay;
}

// --- Statistical local variation -------------------------------------------------------------

bool TIS_FAMILY_INFO_MANAGER::is_it_considered_as_register_by_statistical_local_variation(CDB_RE_TYPE re_type)
{
    return listed(TIS_SLV_REGISTER_RE_TYPES, TIS_SLV_REGISTER_RE_TYPES_SIZE, re_type);
}

bool TIS_FAMILY_INFO_MANAGER::is_it_traversal_termination_node(CDB_RE_TYPE re_type)
{
    return listed(TIS_SLV_TERMINATION_RE_TYPES, TIS_SLV_TERMINATION_RE_TYPES_SIZE, re_type);
}

// --- PLLs -------------------------------------------------------------------------------------

TIS_FAM_INFO_PLL_TYPE_ENUM TIS_FAMILY_INFO_MANAGER::get_pll_type_enum(unsigned gid)
{
    DEV_LOCATION location;
    const bool has_location = m_device->get_die_info()->get_location(gid, location);
    TIS_ASSERT(has_location);
    const int x = location.get_data(DEV_LOCATION_X);
    const int y = location.get_data(DEV_LOCATION_Y);
    const int nx = m_place_info->get_nx();
    const int ny = m_place_info->get_ny();
    int type = 1;
    // The order matters, since edge rows usually also satisfy the quarter test. With ny = 40, y =
    // 0 gives 0 away from the corners and 2 in a corner; y from 10 to 30 gives 1, and 31 gives 2.
    if ((y == 0 || y == ny - 1) && x != 0 && x != nx - 1)
        type = 0;
    else if (y > 3 * ny / 4 || y < ny / 4)
        type = 2;
    return static_cast<TIS_FAM_INFO_PLL_TYPE_ENUM>(type);
}

// The number is parsed from the element's name, so it depends on the naming scheme and not on the
// position.
int TIS_FAMILY_INFO_MANAGER::get_pll_index(unsigned gid)
{
    return tis_get_pll_number_from_element_name(m_device->get_die_info()->get_element_name(gid));
}
