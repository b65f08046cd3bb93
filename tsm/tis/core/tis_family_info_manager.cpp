// Family information manager base: construction, wires, switches, fan-outs, elements, block
// interfaces and the local loads of LAB lines.
#include "tis_family_info_manager.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "cdb_chip_db_entry.h"
#include "cdb_pwr_tile_setting_info.h"
#include "cdb_re_netlist.h"
#include "cfg.h"
#include "dev_device.h"
#include "dmgr_utility.h"
#include "dygr.h"
#include "ombrel_internal_error.h"
#include "tis_advanced_loading_info.h"
#include "tis_common.h"
#include "tis_family_info_manager_tables.h"
#include "tis_lent_tree.h"
#include "cdb_re_netlist.h"
#include "tis_re_delay_tree.h"

namespace
{
// These two families never read the redundancy option, so their fan-out counts leave out redundant
// fan-outs.
constexpr DEV_FAMILY_ENUM FAMILY_WITHOUT_REDUNDANCY_A = static_cast<DEV_FAMILY_ENUM>(32);
constexpr DEV_FAMILY_ENUM FAMILY_WITHOUT_REDUNDANCY_B = static_cast<DEV_FAMILY_ENUM>(33);
constexpr DEV_FAMILY_ENUM FAMILY_56 = static_cast<DEV_FAMILY_ENUM>(56);
// Matches none of the port cases in get_default_driver_type, so a source of type 1774 gets that
// switch's default, 87.
constexpr DB_INPUT_PORT_TYPE NO_INPUT_PORT = static_cast<DB_INPUT_PORT_TYPE>(14177);
constexpr DEV_ELEMENT_DESC_INT_DATA_ENUM ELEMENT_DESC_RE_TYPE = static_cast<DEV_ELEMENT_DESC_INT_DATA_ENUM>(14);
constexpr DTM_ENUM DTM_ROUTE_VCC_MV = static_cast<DTM_ENUM>(623);
constexpr DTM_NODE_ENUM DTM_DEFAULT_WIRE_RC_TABLE = static_cast<DTM_NODE_ENUM>(59);
constexpr DTM_NODE_ENUM DTM_WIRE_R = static_cast<DTM_NODE_ENUM>(346);
constexpr DTM_NODE_ENUM DTM_WIRE_C = static_cast<DTM_NODE_ENUM>(347);
constexpr DTM_NODE_ENUM DTM_WIRE_PER_MICRON = static_cast<DTM_NODE_ENUM>(237);
constexpr DEV_ROUTING_SWITCH_DESC_STRING_DATA_ENUM SWITCH_NAME = static_cast<DEV_ROUTING_SWITCH_DESC_STRING_DATA_ENUM>(0);
// Chosen by get_switch_string in place of SWITCH_NAME when the power state is 162.
constexpr DEV_ROUTING_SWITCH_DESC_STRING_DATA_ENUM SWITCH_LOW_POWER_NAME =
    static_cast<DEV_ROUTING_SWITCH_DESC_STRING_DATA_ENUM>(1);
// The two resistance coefficients are stored as text and parsed by switch_coefficient.
constexpr DEV_ROUTING_SWITCH_DESC_STRING_DATA_ENUM SWITCH_R_LINEAR = static_cast<DEV_ROUTING_SWITCH_DESC_STRING_DATA_ENUM>(3);
constexpr DEV_ROUTING_SWITCH_DESC_STRING_DATA_ENUM SWITCH_R_QUADRATIC =
    static_cast<DEV_ROUTING_SWITCH_DESC_STRING_DATA_ENUM>(4);

DEV_ROUTING_SWITCH_ENUM to_switch(int value)
{
    return static_cast<DEV_ROUTING_SWITCH_ENUM>(value);
}

// A resistance coefficient of a switch description; 0 when the description has none.
double switch_coefficient(const DEV_ROUTING_SWITCH_DESC* desc, DEV_ROUTING_SWITCH_DESC_STRING_DATA_ENUM item)
{
    if (desc == nullptr || !desc->is_valid_string_enum(item))
        return 0.0;
    // Text that does not start with a number parses as 0.0, the same result as a missing entry.
    return std::strtod(desc->get_string_data(item).c_str(), nullptr);
}

// The upper bound is exclusive. Callers here handle switches 0 and 1 before the check, although it
// would accept them.
void check_switch_index(DEV_ROUTING_SWITCH_ENUM index)
{
    TIS_ASSERT(index >= 0 && index < DEV_ROUTING_SWITCH_END);
}
}  // namespace

// Gathers the device's die, route, timing and placement objects, loads the data they need, then
// takes the timing tree of the model and derives the voltages from it. The order matters: the
// loads need the die information, and the voltages need the tree. A null chip is accepted and
// leaves the tile setting information null.
TIS_FAMILY_INFO_MANAGER::TIS_FAMILY_INFO_MANAGER(DEV_FAMILY_ENUM family, CDB_CHIP_DB_ENTRY* chip,
                                                 dat_timing_models model, bool load_routing)
    : m_use_pwl_waveform_modeling(false),
      m_family(family),
      m_account_for_redundancy(false),
      m_device(nullptr),
      m_die_info(nullptr),
      m_route_info(nullptr),
      m_route_timing_info(nullptr),
      m_place_info(nullptr),
      m_default_tile_setting(CDB_PWR_TILE_SETTING_NONE),
      m_dtm_root_node(nullptr),
      m_dtm_root_serial(0),
      m_redundancy_option_read(false),
      m_vthresh(0.0),
      m_vdd(0.0),
      m_pwr_tile_setting_info(chip != nullptr ? chip->get_pwr_tile_setting_info() : nullptr)
{
    m_device = DMGR_UTILITY::get_current_device();
    TIS_ASSERT(m_device != 0);
    DEV_DIE_INFO* dev_die_info = m_device->get_die_info();
    TIS_ASSERT(dev_die_info != 0);
    m_die_info = dev_die_info->get_dygr_die_info();
    TIS_ASSERT(m_die_info != 0);
    // These pointers are taken before the loads below and not fetched again, so the code relies on
    // the die information keeping the same objects when data is loaded.
    m_route_info = m_die_info->get_route_info();
    m_route_timing_info = m_die_info->get_route_timing_info();
    m_place_info = m_die_info->get_place_info();
    m_default_tile_setting = cdb_mgr_get_default_tile_setting(m_device);

    // If either of the two is missing, both loads are requested.
    if (!m_die_info->is_data_loaded(DYGR_DATA_PLACE) || !m_die_info->is_data_loaded(DYGR_DATA_ROUTE_TIMING))
    {
        tis_debug_printf("TIS_FAMILY_INFO_MANAGER is loading DYGR info since it is not loaded.");
        m_die_info->load_data(DYGR_DATA_PLACE, "");
        m_die_info->load_data(DYGR_DATA_ROUTE_TIMING, "");
    }
    // Route data already in memory is used even when load_routing is false; the flag only decides
    // whether missing data is loaded.
    if (m_die_info->is_data_loaded(DYGR_DATA_ROUTE))
    {
        tis_debug_printf("TIS_FAMILY_INFO_MANAGER skipped loading route info since it is already loaded.");
    }
    else if (load_routing)
    {
        tis_debug_printf("TIS_FAMILY_INFO_MANAGER is loading DYGR route info since it is not loaded.");
        m_die_info->load_data(DYGR_DATA_ROUTE, "");
    }
    else
    {
        tis_debug_printf("TIS_FAMILY_INFO_MANAGER skipped loading DYGR route info since load_routing is false.");
    }

    // The option counts as on when it is not configured. The second flag records that it was
    // consulted, which a false m_account_for_redundancy alone could not show.
    if (m_family != FAMILY_WITHOUT_REDUNDANCY_A && m_family != FAMILY_WITHOUT_REDUNDANCY_B)
    {
        m_account_for_redundancy = cfg_is_on("tis_dln_account_for_redundancy_prefit", true);
        m_redundancy_option_read = true;
    }

    m_dtm_root_node = DMGR_UTILITY::retrieve_dtm_root_node_for_model(model);
    if (m_dtm_root_node == nullptr)
        TIS_INTERNAL_ERROR("Unknown timing model");
    // The serial is kept beside the pointer so that refuses_released_tree can later check that the
    // tree is still the one taken here. The null check has to come first, and the voltages are
    // read from the same tree right after.
    m_dtm_root_serial = tis_lent_tree_serial(m_dtm_root_node);
    read_vdd_and_vthresh();
}

// The device, die and tree pointers were only borrowed from their managers, so nothing is deleted
// here.
TIS_FAMILY_INFO_MANAGER::~TIS_FAMILY_INFO_MANAGER() = default;

// Checks the store together with the tree and serial recorded at construction, since this object
// keeps reading that tree for as long as it lives.
bool TIS_FAMILY_INFO_MANAGER::refuses_released_tree(const TIS_MANAGER_IMPL* store) const
{
    return tis_refuses_released_tree(store, m_dtm_root_node, m_dtm_root_serial);
}

// The tree holds the supply in millivolts: 1200 gives a supply of 1.2 and a threshold of 0.6. When
// the tree has no such entry, 1.42 and 0.71 are used, so the threshold is half the supply in both
// branches.
void TIS_FAMILY_INFO_MANAGER::read_vdd_and_vthresh()
{
    const int vdd_mv = m_dtm_root_node->get_node_delay(DTM_ROUTE_VCC_MV);
    if (vdd_mv == DTM_ILLEGAL_DELAY)
    {
        m_vdd = 1.42;
        m_vthresh = 0.71;
    }
    else
    {
        m_vdd = vdd_mv * 0.001;
        m_vthresh = m_vdd * 0.5;
    }
}

// --- Family slots ---------------------------------------------------------------------------

DTM_NODE_ENUM TIS_FAMILY_INFO_MANAGER::get_dtm_node_enum_from_cdb_re_type(CDB_RE_TYPE)
{
    // The base class has no answer here. A family whose flow reaches this or another slot below
    // that raises an error has to supply its own version.
    TIS_INTERNAL_ERROR("Needs to be overloaded.");
    return DTM_NODE_NONE;
}

DTM_NODE_ENUM TIS_FAMILY_INFO_MANAGER::get_power_state_from_gid(unsigned) const
{
    TIS_INTERNAL_ERROR("Needs to be overloaded.");
    return DTM_NODE_NONE;
}

std::vector<TIS_RC_FLOW_ENUM>* TIS_FAMILY_INFO_MANAGER::get_flow_vector(CDB_RE_TYPE)
{
    tis_debug_printf("This method needs to be overridden for the appropriate family");
    TIS_INTERNAL_ERROR("No TIM flow information for this family.");
    return nullptr;
}

int TIS_FAMILY_INFO_MANAGER::find_destination_load(TIS_RE_DELAY_TREE_NODE*, TIS_RE_DELAY_TREE_NODE*,
                                                   TIS_ADVANCED_LOADING_INFO*)
{
    tis_debug_printf("The function find_destination_load() does not exists for this family.");
    TIS_INTERNAL_ERROR("Invalid call to Family Info Manager");
    return -1;
}

bool TIS_FAMILY_INFO_MANAGER::are_leim_and_input_port_matching(int, int, DEV_ROUTING_SWITCH_ENUM, DB_INPUT_PORT_TYPE)
{
    tis_debug_printf("This function needs to be overriden for each family");
    TIS_INTERNAL_ERROR("Bad input port matching for this family");
    return false;
}

DTM_ENUM TIS_FAMILY_INFO_MANAGER::get_ic_table_index_between_nodes(TIS_RE_DELAY_TREE_NODE*, TIS_RE_DELAY_TREE_NODE*,
                                                                   TIS_RE_DELAY_TREE_NODE*, TIS_RE_DELAY_TREE_NODE*)
{
    tis_debug_printf("Function needs to be overloaded for family.");
    TIS_INTERNAL_ERROR("Problem finding edge delays.");
    return DTM_NONE;
}

// Does nothing by default and leaves the transient node pointer untouched, so a caller must not
// count on it being set.
void TIS_FAMILY_INFO_MANAGER::annotate_ip_to_ip_delays(TIS_RE_DELAY_TREE_NODE*, TIS_RE_DELAY_TREE_NODE*,
                                                       TIS_RE_DELAY_TREE_NODE*, TIS_RE_DELAY_TREE_TRANSIENT_NODE**)
{
}

// Answers -1.0 for every pair, which goes with the empty annotation step above: the base class
// records no such delays.
double TIS_FAMILY_INFO_MANAGER::get_ip_to_ip_delay(unsigned, unsigned)
{
    return -1.0;
}

void TIS_FAMILY_INFO_MANAGER::load_constant_atom_oterm_delay_dtm_enums(CDB_RE_TYPE, DB_OUTPUT_PORT_TYPE, int,
                                                                       DTM_ENUM*, DTM_ENUM*, DTM_NODE_ENUM*)
{
    TIS_INTERNAL_ERROR("Needs to be overloaded.");
}

std::vector<DEV_ROUTING_SWITCH_ENUM>* TIS_FAMILY_INFO_MANAGER::get_switch_type_vector_for_re_type(CDB_RE_TYPE,
                                                                                                 CDB_RE_TYPE)
{
    TIS_INTERNAL_ERROR("Needs to be overloaded.");
    return nullptr;
}

int TIS_FAMILY_INFO_MANAGER::get_num_fake_parasitic_wires(CDB_RE_TYPE)
{
    TIS_INTERNAL_ERROR("Needs to be overloaded.");
    return 0;
}

// An empty default rather than an error, so a family without adjustments need not override it; the
// loads stay as they were. The driver slot below works the same way.
void TIS_FAMILY_INFO_MANAGER::optionally_modify_loads(CDB_RE_TYPE, TIS_ADVANCED_LOADING_INFO*)
{
}

void TIS_FAMILY_INFO_MANAGER::optionally_modify_driver(CDB_RE_TYPE, TIS_ADVANCED_LOADING_INFO*, CDB_RE_TYPE)
{
}

int TIS_FAMILY_INFO_MANAGER::get_max_num_equivalent_sclk_loads()
{
    TIS_INTERNAL_ERROR("Needs to be overloaded.");
    return 0;
}

int TIS_FAMILY_INFO_MANAGER::get_leim_sub_loc(const DYGR_ROUTE_BLOCK_INTERFACE_NODE*)
{
    TIS_INTERNAL_ERROR("This function needs to be overriden for each family");
    return -1;
}

int TIS_FAMILY_INFO_MANAGER::get_sec_leim_index(const DYGR_ROUTE_BLOCK_INTERFACE_NODE*)
{
    TIS_INTERNAL_ERROR("This function needs to be overriden for each family");
    return -1;
}

void TIS_FAMILY_INFO_MANAGER::modify_delay_based_on_vbb_settings(TIS_RE_DELAY_TREE_NODE*, TIS_RE_DELAY_TREE_NODE*,
                                                                 float&, float&)
{
    TIS_INTERNAL_ERROR("modify_delay_based_on_vbb_settings() needs to be overloaded.");
}

bool TIS_FAMILY_INFO_MANAGER::does_it_support_statistical_local_variation()
{
    return true;
}

// Returns DTM_NODE_NONE without an error, unlike the lookup by routing element type, so callers
// have to expect that value.
DTM_NODE_ENUM TIS_FAMILY_INFO_MANAGER::get_dtm_node_enum_from_node(TIS_RE_DELAY_TREE_NODE*)
{
    return DTM_NODE_NONE;
}

// Picks a switch when the routing graph names none. Source types 50, 203 and 1774 are settled in
// the switch statement, where the destination, the family or the input port matters; other types
// go to the range table. Source 50 with destination 223 gives 168, with 226 gives 155, and with
// any other destination gives 1.
DEV_ROUTING_SWITCH_ENUM TIS_FAMILY_INFO_MANAGER::get_default_driver_type(CDB_RE_TYPE src, CDB_RE_TYPE dst,
                                                                         DB_INPUT_PORT_TYPE port)
{
    switch (static_cast<int>(src))
    {
    case 50:
        if (dst == 223)
            return to_switch(168);
        if (dst == 226)
            return to_switch(155);
        return to_switch(1);
    case 203:
        return to_switch(m_family == FAMILY_56 ? 14 : 6);
    case 1774:
        // Only this source type looks at the port. Ports 14 and 32 share switch 86, and an
        // unlisted port gives 87.
        switch (static_cast<int>(port))
        {
        case 12:
            return to_switch(74);
        case 13:
            return to_switch(77);
        case 14:
        case 32:
            return to_switch(86);
        case 16:
        case 18:
            return to_switch(88);
        case 17:
            return to_switch(90);
        default:
            return to_switch(87);
        }
    default:
        break;
    }
    // Rows are inclusive ranges tried in order, so the first match wins if two ranges overlap. The
    // three types handled above never get here, and a row covering them would have no effect.
    for (int i = 0; i < TIS_DEFAULT_DRIVER_TYPE_TABLE_SIZE; ++i)
    {
        const TIS_RE_TYPE_RANGE_VALUE& row = TIS_DEFAULT_DRIVER_TYPE_TABLE[i];
        if (src >= row.first && src <= row.last)
            return to_switch(row.value);
    }
    // A source type that no row covers yields switch 0, which get_switch_string reports as "none"
    // and the resistance scaling leaves unscaled.
    return to_switch(0);
}

// --- Wires, switches and fan-outs -----------------------------------------------------------

const DYGR_ROUTE_ELEMENT* TIS_FAMILY_INFO_MANAGER::route_element(unsigned gid) const
{
    // The assertion lets callers dereference the element directly; they must pass a gid that the
    // route information knows.
    const DYGR_ROUTE_ELEMENT* element = m_route_info->get_route_element(gid);
    TIS_ASSERT(element != 0);
    return element;
}

// Per-micron values come from the routing graph when the gid is a route element, otherwise from
// the timing model's default table. Only the resistance is then corrected for temperature; the
// capacitance is returned as found.
void TIS_FAMILY_INFO_MANAGER::get_wire_R_and_C(unsigned gid, CDB_RE_TYPE re_type, double* r, double* c,
                                               int temperature, DEV_ROUTING_SWITCH_ENUM driver)
{
    bool use_defaults = true;
    if (m_die_info->is_route_element(gid))
    {
        const DYGR_ROUTE_TIMING_NODE node = m_route_timing_info->get_timing_node(gid);
        *r = node.get_resistance_per_micron();
        *c = node.get_capacitance_per_micron();
        // Negative or not a number: the graph has no usable value.
        use_defaults = !(*r >= 0.0) || !(*c >= 0.0);
    }
    // One bad value replaces both: a graph resistance of 0.5 with a capacitance of -1 is discarded
    // along with it, so the pair always comes from a single source.
    if (use_defaults)
        get_default_wire_R_and_C(re_type, r, c);
    *r *= get_wire_resistance_scale_factor(driver, temperature);
}

// Evaluates a quadratic in the distance from 25 and divides it by its own value at 85, where d is
// 60. The factor is therefore 1.0 at 85, the temperature the stored resistances are taken to hold
// for. With a = 0.003 and b = 0, a temperature of 25 gives 1 / 1.18, about 0.85.
double TIS_FAMILY_INFO_MANAGER::get_wire_resistance_scale_factor(DEV_ROUTING_SWITCH_ENUM driver, int temperature)
{
    // These two values get no correction, whatever the temperature. For other switches, a missing
    // description makes both coefficients 0, which also gives 1.0.
    if (driver == 0 || driver == 1)
        return 1.0;
    check_switch_index(driver);
    const DEV_ROUTING_SWITCH_INFO* switches = m_device->get_routing_switch_info();
    const DEV_ROUTING_SWITCH_DESC* desc = switches != nullptr ? switches->get_routing_switch_by_enum(driver) : nullptr;
    const double a = switch_coefficient(desc, SWITCH_R_LINEAR);
    const double b = switch_coefficient(desc, SWITCH_R_QUADRATIC);
    const double d = temperature - 25.0;
    const double denominator = 1.0 + 60.0 * a + 3600.0 * b;
    // Negative coefficients can bring the sum to zero, so it is checked before the division.
    TIS_ASSERT(denominator != 0.0);
    return (1.0 + a * d + b * d * d) / denominator;
}

// The table has rows for only some wire types, so the type is first mapped to the row that serves
// it. Types 46 to 48 and 210 to 213 share row 46, and 214 borrows row 209. Any other unlisted type
// gets zero for both values without an error.
void TIS_FAMILY_INFO_MANAGER::get_default_wire_R_and_C(CDB_RE_TYPE re_type, double* r, double* c)
{
    const DTM_NODE* dtm_node = m_dtm_root_node != nullptr ? m_dtm_root_node->get_node(DTM_DEFAULT_WIRE_RC_TABLE) : nullptr;
    TIS_ASSERT(dtm_node != 0);
    int mapped = 0;
    switch (static_cast<int>(re_type))
    {
    case 12:
    case 191:
    case 194:
    case 196:
    case 200:
    case 203:
    case 206:
    case 209:
        mapped = re_type;
        break;
    case 46:
    case 47:
    case 48:
    case 210:
    case 211:
    case 212:
    case 213:
        mapped = 46;
        break;
    case 214:
        mapped = 209;
        break;
    default:
        *r = 0.0;
        *c = 0.0;
        // Leaves before the table is read, because mapped is still 0 here and names no wire type.
        return;
    }
    // A value the table lacks counts as 0.
    const double r_value = dtm_node->get_node_float(static_cast<DTM_ENUM>(mapped), DTM_WIRE_R, DTM_WIRE_PER_MICRON);
    const double c_value = dtm_node->get_node_float(static_cast<DTM_ENUM>(mapped), DTM_WIRE_C, DTM_WIRE_PER_MICRON);
    *r = r_value == DTM_ILLEGAL_FLOAT ? 0.0 : r_value;
    *c = c_value == DTM_ILLEGAL_FLOAT ? 0.0 : c_value;
}

// A gid that is not a route element has length 0, so callers need not filter such nodes first.
unsigned TIS_FAMILY_INFO_MANAGER::get_wire_length(unsigned gid, CDB_RE_TYPE)
{
    if (!m_die_info->is_route_element(gid))
        return 0;
    const int length = m_route_timing_info->get_timing_node(gid).get_length();
    // Checked before the cast, since a negative length would turn into a huge unsigned one.
    TIS_ASSERT(length >= 0);
    return static_cast<unsigned>(length);
}

unsigned TIS_FAMILY_INFO_MANAGER::get_driver_position(unsigned gid, int fanout)
{
    if (!m_die_info->is_route_element(gid))
        return 0;
    return static_cast<unsigned>(m_route_timing_info->get_timing_node(gid).get_driver_pos(fanout));
}

int TIS_FAMILY_INFO_MANAGER::get_switch_index_for_connection(unsigned gid, int fanout)
{
    if (!m_die_info->is_route_element(gid))
        return 0;
    return m_route_timing_info->get_timing_node(gid).get_load_idriver(fanout);
}

// The graph's own driver type wins when it has one. Types 0 and 2 count as no information and fall
// through to the default for the source, destination and port, as does a gid that is not a route
// element. A graph type of 74 is returned as it is.
DEV_ROUTING_SWITCH_ENUM TIS_FAMILY_INFO_MANAGER::get_switch_type(unsigned gid, CDB_RE_TYPE src, int fanout,
                                                                 CDB_RE_TYPE dst, DB_INPUT_PORT_TYPE port)
{
    if (m_die_info->is_route_element(gid))
    {
        const int driver_type = m_route_timing_info->get_timing_node(gid).get_driver_type(fanout);
        if (driver_type != 0 && driver_type != 2)
            return to_switch(driver_type);
    }
    return get_default_driver_type(src, dst, port);
}

// Works out the source type from the gid, so the gid has to be an element with a description, or
// get_re_type_for_gid asserts. No input port is known here, so defaults that depend on the port
// take their general value.
DEV_ROUTING_SWITCH_ENUM TIS_FAMILY_INFO_MANAGER::get_fanout_switch_type(unsigned gid, int fanout, CDB_RE_TYPE dst)
{
    return get_switch_type(gid, get_re_type_for_gid(gid), fanout, dst, NO_INPUT_PORT);
}

// Switches 0 and 1 are named "none" before the index check and the device lookup. For the rest,
// power state 162 selects the low-power name; a switch without the wanted entry raises an error
// and does not fall back to the other name.
std::string TIS_FAMILY_INFO_MANAGER::get_switch_string(DEV_ROUTING_SWITCH_ENUM switch_type, DTM_NODE_ENUM vbb)
{
    if (switch_type == 0 || switch_type == 1)
        return "none";
    check_switch_index(switch_type);
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    const DEV_ROUTING_SWITCH_INFO* switches = device != nullptr ? device->get_routing_switch_info() : nullptr;
    const DEV_ROUTING_SWITCH_DESC* routing_switch =
        switches != nullptr ? switches->get_routing_switch_by_enum(switch_type) : nullptr;
    TIS_ASSERT(routing_switch != NULL);
    const DEV_ROUTING_SWITCH_DESC_STRING_DATA_ENUM item = vbb == 162 ? SWITCH_LOW_POWER_NAME : SWITCH_NAME;
    if (!routing_switch->is_valid_string_enum(item))
        TIS_INTERNAL_ERROR("This is not a valid data entry for the switch.");
    return routing_switch->get_string_data(item);
}

// With redundancy accounted for, the count includes the purely redundant fan-outs. For an element
// of fan-out size 10 and 12 fan-outs in all, the result is 12 with the option on and 10 with it
// off, so a loop up to this count visits redundant entries only when wanted.
int TIS_FAMILY_INFO_MANAGER::get_num_fanout(unsigned gid)
{
    if (!m_die_info->is_route_element(gid))
        return 0;
    const DYGR_ROUTE_ELEMENT* element = route_element(gid);
    return m_account_for_redundancy ? element->get_num_fanouts() : element->get_fanout_size();
}

unsigned TIS_FAMILY_INFO_MANAGER::get_fanout_gid(unsigned gid, int fanout)
{
    // The index is passed on unchecked here; callers keep it within the element's fan-outs.
    return route_element(gid)->get_fanout_gid(fanout);
}

// Redundant fan-outs sit after the regular ones. With a size of 10 and 12 in all, indices 10 and
// 11 are redundant, while 9 is regular and 12 is outside the list, so both give false.
bool TIS_FAMILY_INFO_MANAGER::is_fanout_purely_redundant(unsigned gid, int fanout)
{
    const DYGR_ROUTE_ELEMENT* element = route_element(gid);
    return element->get_fanout_size() <= fanout && fanout < element->get_num_fanouts();
}

// The graph returns the position and both bit indices in one call, and only the position is kept.
// The gid is not tested, so the caller has to pass a route element.
int TIS_FAMILY_INFO_MANAGER::get_loading_position(unsigned gid, int fanout)
{
    int position = 0;
    int bit1 = 0;
    int bit2 = 0;
    m_route_timing_info->get_timing_node(gid).get_load(fanout, &position, &bit1, &bit2);
    return position;
}

void TIS_FAMILY_INFO_MANAGER::get_sram_bit_indices(unsigned gid, int fanout, int* bit1, int* bit2)
{
    int position = 0;
    *bit1 = 0;
    *bit2 = 0;
    // The outputs are cleared first so that they hold 0 if the call does not set them. The
    // position is needed only to satisfy the call.
    m_route_timing_info->get_timing_node(gid).get_load(fanout, &position, bit1, bit2);
}

// --- Elements and block interfaces ------------------------------------------------------------

DEV_ELEMENT_ENUM TIS_FAMILY_INFO_MANAGER::get_re_element_enum(unsigned gid)
{
    return route_element(gid)->get_element_type();
}

void TIS_FAMILY_INFO_MANAGER::get_re_location_info(unsigned gid, int& x, int& y, int& sub_location,
                                                   int& element_index, int& datum)
{
    const DYGR_ROUTE_ELEMENT* element = route_element(gid);
    x = element->get_x();
    y = element->get_y();
    sub_location = element->get_sub_location();
    element_index = element->get_element_index();
    // The graph's element descriptors carry no byte datum of their own.
    datum = 0;
}

// Goes from the gid to the element, from its element type to the die's description, and reads the
// routing type there. An unknown gid leaves the description null, so one assertion catches both a
// missing element and a missing description.
CDB_RE_TYPE TIS_FAMILY_INFO_MANAGER::get_re_type_for_gid(unsigned gid)
{
    const DYGR_ROUTE_ELEMENT* element = m_route_info->get_route_element(gid);
    const DEV_DIE_INFO* dev_die_info = m_device->get_die_info();
    const DEV_ELEMENT_DESC* elem_desc =
        element != nullptr ? dev_die_info->get_element_desc_by_enum(element->get_element_type()) : nullptr;
    TIS_ASSERT(elem_desc != 0);
    return static_cast<CDB_RE_TYPE>(elem_desc->get_int_data(ELEMENT_DESC_RE_TYPE));
}

// Finds the LAB-side node of an element and the LEIM-side interface at the same x and y. On false,
// the LAB interface or its node is missing and the two LEIM outputs have not been set. True does
// not promise non-null pointers: a LEIM element skips the node search and leaves lab_node null,
// and the LEIM interface may be null as well.
bool TIS_FAMILY_INFO_MANAGER::get_block_interace_node_info(unsigned gid, int& x, int& y, int& element_index,
                                                           int& sub_location, int& datum,
                                                           const DYGR_ROUTE_BLOCK_INTERFACE_NODE** lab_node,
                                                           const DYGR_ROUTE_BLOCK_INTERFACE** leim_interface,
                                                           std::string& lab_interface_name,
                                                           std::string& leim_interface_name)
{
    get_re_location_info(gid, x, y, sub_location, element_index, datum);
    const DEV_ELEMENT_ENUM element_type = get_re_element_enum(gid);
    TIS_ASSERT(element_type == DEV_ELEMENT_LAB_LINE || element_type == DEV_ELEMENT_LOCAL ||
               element_type == DEV_ELEMENT_LEIM);
    const DYGR_BLK_INTERFACES_INFO* blk_interfaces_info = m_place_info->get_blk_interfaces_info();
    TIS_ASSERT(blk_interfaces_info != NULL);

    *lab_node = nullptr;
    // The first argument selects the side: 0 here and in the block lookup below for the LAB
    // interface, 1 for the LEIM interface.
    lab_interface_name = blk_interfaces_info->get_interface_name(0, x, y);
    if (element_type != DEV_ELEMENT_LEIM)
    {
        const DYGR_ROUTE_BLOCK_INTERFACE* lab_interface = m_route_info->get_block_interface(0, lab_interface_name);
        if (lab_interface == nullptr)
            return false;
        // Null for a missing group, an index outside it or an empty slot.
        *lab_node = lab_interface->get_node(element_type, element_index);
        if (*lab_node == nullptr)
            return false;
    }
    leim_interface_name = blk_interfaces_info->get_interface_name(1, x, y);
    *leim_interface = m_route_info->get_block_interface(1, leim_interface_name);
    return true;
}

// Builds the loads of a local line from the block interfaces instead of from graph fan-outs. Each
// connection of the line's LAB node leads to a LEIM node; its switch, position and power state are
// resolved, and one load is inserted in loading_info. Inconsistent interface data raises an error
// rather than dropping a load.
void TIS_FAMILY_INFO_MANAGER::load_local_loads(TIS_RE_DELAY_TREE_NODE* node, TIS_ADVANCED_LOADING_INFO* loading_info)
{
    TIS_ASSERT(node->is_local());
    TIS_ASSERT(loading_info != 0);
    const unsigned gid = node->get_gid();

    int x = 0, y = 0, element_index = 0, sub_location = 0, datum = 0;
    const DYGR_ROUTE_BLOCK_INTERFACE_NODE* lim_interface_node = nullptr;
    const DYGR_ROUTE_BLOCK_INTERFACE* leim_route_block_interface = nullptr;
    std::string lab_interface_name;
    std::string leim_interface_name;
    get_block_interace_node_info(gid, x, y, element_index, sub_location, datum, &lim_interface_node,
                                 &leim_route_block_interface, lab_interface_name, leim_interface_name);
    // This also covers a false result from the call above, whose return value is not tested: the
    // node is null in that case.
    TIS_ASSERT(lim_interface_node != 0);
    const std::pair<int, int> driver_location = m_route_info->get_driver_location(gid, true);

    const int num_connections = lim_interface_node->get_num_connections();
    for (int i = 0; i < num_connections; ++i)
    {
        const DYGR_BLOCK_CONNECTION& lim_conn = *lim_interface_node->get_connection(i);
        // Tested inside the loop, so a line without connections passes even when there is no LEIM
        // interface.
        TIS_ASSERT(leim_route_block_interface != NULL);
        // A missing group is replaced by an empty one, so the range check below reports it in the
        // same way as an index beyond the end.
        static const std::vector<const DYGR_ROUTE_BLOCK_INTERFACE_NODE*> no_group;
        const std::vector<const DYGR_ROUTE_BLOCK_INTERFACE_NODE*>* group =
            leim_route_block_interface->get_node_group(lim_conn.m_node_group);
        const std::vector<const DYGR_ROUTE_BLOCK_INTERFACE_NODE*>& leim_node_group = group != nullptr ? *group : no_group;
        if (!(lim_conn.m_leim_index >= 0 && lim_conn.m_leim_index < static_cast<int>(leim_node_group.size())))
            TIS_INTERNAL_ERROR("lim_conn.get_index() < (int)leim_node_group.size()");
        const DYGR_ROUTE_BLOCK_INTERFACE_NODE* leim_interface_node =
            leim_node_group[static_cast<size_t>(lim_conn.m_leim_index)];
        TIS_ASSERT(leim_interface_node != NULL);

        const DYGR_BLOCK_INTERFACE_TIMING_NODE leim_interface_timing =
            m_route_timing_info->get_block_interface_timing_node(leim_interface_node);
        const int switch_index = lim_conn.m_driver_index;
        // The driver index comes from the connection but counts the LEIM node's drivers, so it is
        // checked against that node before it is used.
        if (!(switch_index >= 0 && switch_index < leim_interface_timing.get_num_drivers()))
            TIS_INTERNAL_ERROR("switch_index < leim_interface_timing.get_num_drivers()");
        // Type 2 is folded into 0, as get_switch_type also treats both as no information. There is
        // no default to fall back on here, so either one ends in the error.
        int switch_type = leim_interface_timing.get_driver_type(switch_index);
        if (switch_type == 2)
            switch_type = 0;
        if (switch_type == 0)
            TIS_INTERNAL_ERROR("MCF block node missing driver info");

        // A position of -1 means none was recorded, and the loads are then spread evenly along the
        // line. With length 100 and 4 connections they land at 25, 50, 75 and 100; with length 10
        // and 3 connections the division truncates to 3, 6 and 10. The product is formed in 64
        // bits so that a long line with many connections does not overflow, and the loop
        // guarantees a nonzero divisor.
        int position = lim_conn.m_load_position;
        if (position == -1)
            position = static_cast<int>((static_cast<long long>(i) + 1) * loading_info->get_length() / num_connections);

        // A negative sub-location marks a secondary LEIM, whose index then comes from the other
        // lookup. Both are family slots that raise an error in the base class, so this method
        // needs a family that overrides them.
        const int leim_sub_loc = get_leim_sub_loc(leim_interface_node);
        const bool is_secondary = leim_sub_loc < 0;
        const int leim_index = is_secondary ? get_sec_leim_index(leim_interface_node) : leim_sub_loc;
        // The power state is taken where the LEIM sits: the line's driver location shifted by the
        // node's x offset, with the second coordinate unchanged.
        const DTM_NODE_ENUM vbb = get_vbb_speed_at_location(driver_location.first + leim_interface_node->get_x_offset(),
                                                            driver_location.second);
        // Each load goes in with its switch off and with the threshold derived at construction.
        // The loop index is passed along so the load can be traced to its connection.
        loading_info->create_and_insert_load(is_secondary, ~0u, position, switch_index, to_switch(switch_type),
                                             TIS_SWITCH_OFF, m_vthresh, i, leim_interface_node->get_sub_location(), -1,
                                             -1, false, nullptr, leim_index, vbb, -1.0);
    }
    // Recorded positions need not follow connection order, so sorting waits until all loads are
    // in.
    loading_info->sort_loading();
}

// Skips a three-character prefix, so "abcXY" gives "XY". Null and shorter text give an empty
// string, as does text of exactly three characters. The result points into the caller's text and
// is valid only as long as that text is.
const char* TIS_FAMILY_INFO_MANAGER::get_leim_description_string(const char* text)
{
    if (text == nullptr || std::strlen(text) < 3)
        return "";
    return text + 3;
}
