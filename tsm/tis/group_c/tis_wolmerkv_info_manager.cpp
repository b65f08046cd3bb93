/*
 * Answers the family-specific questions of delay annotation: flow vectors, load matching,
 * power-state scaling, default drivers and HMC crossings. Construction does the heavy work: it
 * reads the family from the device, then sets up the routing rules, the gid locations, the delay
 * DAG, the flow table and the clock index map. Later queries read that state or forward to
 * TIS_GORSE_ROUTING_RULES. The crossing table is different, because it fills up while queries run
 * and therefore has to tolerate concurrent callers. Copies share the rules and gid locations but
 * own a crossing table each.
 */
#include "tis_wolmerkv_info_manager.h"

#include <cstring>
#include <set>
#include <string>

#include <oneapi/tbb/concurrent_hash_map.h>

#include "cdb_chip_db_entry.h"
#include "cdb_re_netlist.h"
#include "cfg.h"
#include "dbs_translator.h"
#include "dev_device.h"
#include "dev_operating_conditions.h"
#include "dev_part_manager.h"
#include "dmgr_utility.h"
#include "dygr.h"
#include "ombrel_internal_error.h"
#include "sin.h"
#include "tis_advanced_loading_info.h"
#include "tis_common.h"
#include "tis_common_util.h"
#include "tis_gorse_routing_rules.h"
#include "tis_wolmerkv_gid_locations.h"
#include "tis_hulm_info_manager.h"
#include "tis_re_delay_tree.h"
#include "tis_wolmerkv_info_manager_tables.h"

// HMCPHY_RE gids and whether the design's routing drives each from a MEM_PHY_OUTPUT element.
struct TIS_WOLMERKV_HMC_CROSSINGS
{
    // An absent gid means "not asked yet", which differs from a stored false. Entries are added
    // with insert(), which leaves an existing entry alone, so the first answer for a gid is the
    // one that stays.
    oneapi::tbb::concurrent_hash_map<unsigned, bool> m_table;
};

namespace
{
// Bounds the flow table: get_flow_vector() accepts types 0 to 2688 and treats 2689 and above as an
// internal error.
constexpr int RE_TYPE_COUNT = 2689;  // CDB_RE_ILLEGAL_TYPE
constexpr int GLOBAL_CLOCK = 617;
constexpr int SPINE_CLOCK = 620;
constexpr int MEM_PHY_OUTPUT = 1139;
constexpr int PROJECT_IP_TO_IP_MOD_ASSIGNMENT = 224;
constexpr int BASIC_INFO_IP_TO_IP_STEM = 27;
constexpr int BASIC_INFO_MULTI_CORNER_IP_TO_IP = 157;

DEV_ROUTING_SWITCH_ENUM to_switch(int value)
{
    return static_cast<DEV_ROUTING_SWITCH_ENUM>(value);
}

// The driver switches whose loads are searched by LEIM.
bool is_leim_driver(int driver)
{
    return driver == 5 || (driver >= 49 && driver <= 52) || (driver >= 385 && driver <= 388);
}

// A timing-model factor as a single-precision value; both "no value" markers are broken model data.
float vbb_factor(const DTM_NODE* root, int kind, const char* illegal_float_text, const char* illegal_delay_text)
{
    const float factor =
        static_cast<float>(root->get_node_float(static_cast<DTM_ENUM>(kind), static_cast<DTM_NODE_ENUM>(674)));
    // The markers are narrowed to float just as the factor was. Comparing the narrowed factor with
    // an unnarrowed constant could fail for a marker that single precision cannot hold exactly.
    if (factor == static_cast<float>(DTM_ILLEGAL_FLOAT))
        TIS_INTERNAL_ERROR(illegal_float_text);
    if (factor == static_cast<float>(DTM_ILLEGAL_DELAY))
        TIS_INTERNAL_ERROR(illegal_delay_text);
    return factor;
}
}  // namespace

// --- Construction --------------------------------------------------------------------------------

TIS_WOLMERKV_INFO_MANAGER::TIS_WOLMERKV_INFO_MANAGER(DEV_FAMILY_ENUM family, CDB_CHIP_DB_ENTRY* chip,
                                                     dat_timing_models model, bool load_routing,
                                                     bool load_ip_to_ip_data)
    : TIS_FAMILY_INFO_MANAGER(family, chip, model, load_routing),
      m_output_no_flow_routing_elements(false),
      m_stringent_block_connectivity_checking(false),
      m_print_blc_node_name(false),
      m_local_clock_delay_from_ibuf(false),
      m_detailed_clock_ic_indexes(false),
      m_load_ip_to_ip_data(load_ip_to_ip_data),
      m_hmc_crossing_gids(std::make_unique<TIS_WOLMERKV_HMC_CROSSINGS>()),
      m_speed_grade(static_cast<DEV_SPEED_ENUM>(0)),
      m_temperature(0),
      m_chip_entry(chip)
{
    // Room for 61 entries spares rehashing while preprocess_clks() fills the map; it is no limit,
    // and a larger device just makes the map grow.
    m_clk_re_gid_to_idx.reserve(61);
    m_output_no_flow_routing_elements = cfg_is_on("tis_output_no_flow_routing_elements", false);
    m_stringent_block_connectivity_checking = cfg_is_on("tis_stringent_block_connectivity_checking", false);
    TIS_GORSE_ROUTING_RULES::load_gid_data(m_die_info);

    const DEV_BASIC_INFO* basic_info = m_device->get_basic_info();
    if (basic_info == nullptr)
        TIS_INTERNAL_ERROR("device_basic_info != NULL");
    // The family used from here on is the device's own, not the constructor argument, which goes
    // to the base class. read_micro_tnodes_dag() picks its database by this member, so the
    // assignment has to come before that call.
    m_family = basic_info->get_family_enum();
    m_local_clock_delay_from_ibuf = cfg_is_on("tis_enable_local_clock_routing_delay_annotation_from_ibuf", true);
    const int base = base_device();
    const int family_value = static_cast<int>(m_family);
    // Families 12 and 18 have the annotation on whatever the INI says, and so does family 8 except
    // on base devices 35, 47 and 64. For example, family 8 with base 40 is switched on even if the
    // INI turned it off, while family 8 with base 47 keeps the INI value. The input buffer util
    // repeats this test in its calc_util(), so the two conditions have to change together.
    if (family_value == 12 || family_value == 18 || (family_value == 8 && base != 35 && base != 47 && base != 64))
        m_local_clock_delay_from_ibuf = true;
    if (family_value == 18)
    {
        m_use_pwl_waveform_modeling = cfg_is_on("tis_use_pwl_waveform_modeling", true);
        tis_debug_printf("pwl_waveform_modeling is %s", m_use_pwl_waveform_modeling ? "ON" : "OFF");
    }

    const DEV_TIMING_MODEL_ENUM timing_model_enum = DMGR_UTILITY::get_loaded_timing_model_enum(model);
    m_speed_grade = DMGR_UTILITY::get_speed_enum_for_model(model);
    // The call fills in voltage and temperature together. The temperature is kept as a member; the
    // voltage serves just as the place the call writes to.
    DEV_VOLTAGE_ENUM voltage = static_cast<DEV_VOLTAGE_ENUM>(0);
    DEV_OPERATING_CONDITIONS::get_vt_from_timing_model_enum(timing_model_enum, &voltage, &m_temperature);

    m_rules = std::make_shared<TIS_GORSE_ROUTING_RULES>(m_device, m_place_info, m_route_info, m_dtm_root_node,
                                                        family_value, m_redundancy_option_read);
    m_gid_locations = std::make_shared<const TIS_WOLMERKV_GID_LOCATIONS>(m_device->get_die_info());
    count_hssi_channels();
    read_micro_tnodes_dag(model, static_cast<int>(timing_model_enum));
    if (m_load_ip_to_ip_data)
    {
        // The flow table is built only when IP-to-IP data is wanted. A manager created without it
        // has no table from here, and get_flow_vector() raises an internal error when the table is
        // null.
        m_detailed_clock_ic_indexes = family_value == 8 || family_value == 9 || family_value == 12 ||
                                      family_value == 18 || family_value == 51;
        TIS_GORSE_FLOW_SWITCHES switches;
        switches.lump_labclk_delay_to_ff = tis_get_load_switches().lump_labclk_delay_to_ff;
        m_flow_vector_table = TIS_GORSE_ROUTING_RULES::build_flow_table(
            TIS_WOLMERKV_FLOW_ROWS, TIS_WOLMERKV_FLOW_ROWS_COUNT, switches, m_output_no_flow_routing_elements);
        // These three families use the common flow rows but without the last flow of RE type 448.
        // The row for 448 must therefore list at least one flow, since pop_back() on an empty
        // vector is undefined.
        if (family_value == 8 || family_value == 12 || family_value == 18)
            m_flow_vector_table[448].pop_back();
    }
    preprocess_clks();
    if (cfg_is_on("tis_dump_torvane_clock_ip_names", false))
        dump_torvane_clock_ip_names();
    if (cfg_is_on("tis_dump_ip_and_blc_names_hssi_all", false))
        dump_ip_and_blc_names_hssi_all();
    m_print_blc_node_name = cfg_is_on("tis_print_blc_node_name_during_re_delay_annotation", false);
}

// The rules and gid locations are shared with the source through their shared pointers, while the
// crossing table is copied in depth, so answers found later by one manager do not show up in the
// other. A member added to the class has to be added here and in operator=, because both list the
// members by hand.
TIS_WOLMERKV_INFO_MANAGER::TIS_WOLMERKV_INFO_MANAGER(const TIS_WOLMERKV_INFO_MANAGER& other)
    : TIS_FAMILY_INFO_MANAGER(other),
      m_output_no_flow_routing_elements(other.m_output_no_flow_routing_elements),
      m_stringent_block_connectivity_checking(other.m_stringent_block_connectivity_checking),
      m_print_blc_node_name(other.m_print_blc_node_name),
      m_local_clock_delay_from_ibuf(other.m_local_clock_delay_from_ibuf),
      m_flow_vector_table(other.m_flow_vector_table),
      m_micro_tnodes_dag(other.m_micro_tnodes_dag),
      m_detailed_clock_ic_indexes(other.m_detailed_clock_ic_indexes),
      m_clk_re_gid_to_idx(other.m_clk_re_gid_to_idx),
      m_load_ip_to_ip_data(other.m_load_ip_to_ip_data),
      m_hmc_crossing_gids(std::make_unique<TIS_WOLMERKV_HMC_CROSSINGS>(*other.m_hmc_crossing_gids)),
      m_speed_grade(other.m_speed_grade),
      m_temperature(other.m_temperature),
      m_chip_entry(other.m_chip_entry),
      m_rules(other.m_rules),
      m_gid_locations(other.m_gid_locations),
      m_hssi_channel_of_row(other.m_hssi_channel_of_row)
{
}

TIS_WOLMERKV_INFO_MANAGER& TIS_WOLMERKV_INFO_MANAGER::operator=(const TIS_WOLMERKV_INFO_MANAGER& other)
{
    if (this == &other)
        return *this;
    TIS_FAMILY_INFO_MANAGER::operator=(other);
    m_output_no_flow_routing_elements = other.m_output_no_flow_routing_elements;
    m_stringent_block_connectivity_checking = other.m_stringent_block_connectivity_checking;
    m_print_blc_node_name = other.m_print_blc_node_name;
    m_local_clock_delay_from_ibuf = other.m_local_clock_delay_from_ibuf;
    m_flow_vector_table = other.m_flow_vector_table;
    m_micro_tnodes_dag = other.m_micro_tnodes_dag;
    m_detailed_clock_ic_indexes = other.m_detailed_clock_ic_indexes;
    m_clk_re_gid_to_idx = other.m_clk_re_gid_to_idx;
    m_load_ip_to_ip_data = other.m_load_ip_to_ip_data;
    // The new table is complete before the old one is released, so a failed allocation leaves the
    // old one in place. No other thread may be inserting into the source meanwhile, since copying
    // a TBB hash map is not among its concurrent operations.
    m_hmc_crossing_gids = std::make_unique<TIS_WOLMERKV_HMC_CROSSINGS>(*other.m_hmc_crossing_gids);
    m_speed_grade = other.m_speed_grade;
    m_temperature = other.m_temperature;
    m_chip_entry = other.m_chip_entry;
    m_rules = other.m_rules;
    m_gid_locations = other.m_gid_locations;
    m_hssi_channel_of_row = other.m_hssi_channel_of_row;
    return *this;
}

// Defaulted here rather than in the class because the unique_ptr has to delete a
// TIS_WOLMERKV_HMC_CROSSINGS, which needs the complete type defined in this file.
TIS_WOLMERKV_INFO_MANAGER::~TIS_WOLMERKV_INFO_MANAGER() = default;

// Gives the device that the part manager names as the base, or the device itself when it names
// none. With own device 80 and base 77 the result is 77; with base 0 it is 80. Zero is not
// returned: it ends in the internal error, so callers can compare the number directly.
int TIS_WOLMERKV_INFO_MANAGER::base_device() const
{
    const DEV_BASIC_INFO* basic_info = m_device->get_basic_info();
    if (basic_info == nullptr)
        TIS_INTERNAL_ERROR("device_basic_info != NULL");
    const DEV_DEVICE_ENUM own = basic_info->get_device_enum();
    DEV_DEVICE_ENUM device = DEV_PART_MANAGER::get_base_device_of(own);
    if (device == 0)
        device = own;
    if (device == 0)
        TIS_INTERNAL_ERROR("device_enum != DEV_DEVICE_INVALID");
    return static_cast<int>(device);
}

bool TIS_WOLMERKV_INFO_MANAGER::device_is_supported_for_ip_to_ip_delay_calculation(const DEV_DEVICE* device) const
{
    if (device == nullptr)
        TIS_INTERNAL_ERROR("device != NULL");
    const DEV_BASIC_INFO* basic_info = device->get_basic_info();
    if (basic_info == nullptr)
        TIS_INTERNAL_ERROR("device_basic_info != NULL");
    // Support is judged by the presence of the database name stem, the same item that
    // read_micro_tnodes_dag() reads to build the name. That is why the stem can be fetched there
    // without another validity test.
    return basic_info->is_valid_string_enum(static_cast<DEV_BASIC_INFO_STRING_DATA_ENUM>(BASIC_INFO_IP_TO_IP_STEM));
}

bool TIS_WOLMERKV_INFO_MANAGER::device_is_supported_for_multi_corner_ip_to_ip_delay_calculation(
    const DEV_DEVICE* device) const
{
    if (device == nullptr)
        TIS_INTERNAL_ERROR("device != NULL");
    const DEV_BASIC_INFO* basic_info = device->get_basic_info();
    if (basic_info == nullptr)
        TIS_INTERNAL_ERROR("device_basic_info != NULL");
    const auto item = static_cast<DEV_BASIC_INFO_BOOL_DATA_ENUM>(BASIC_INFO_MULTI_CORNER_IP_TO_IP);
    // The validity test comes first so that the value is not read from a device that lacks the
    // item. A missing item counts as no multi-corner support.
    return basic_info->is_valid_bool_enum(item) && basic_info->get_bool_data(item);
}

void TIS_WOLMERKV_INFO_MANAGER::read_micro_tnodes_dag(dat_timing_models model, int timing_model_enum)
{
    // The process model is needed just to learn the timing corner. It is allocated even when no
    // IP-to-IP data is to be loaded, so a model that cannot be allocated is an error for every
    // manager.
    SIN_PROCESS_MODEL* process_model =
        sin_allocate_process_model(model, static_cast<DEV_TIMING_MODEL_ENUM>(timing_model_enum));
    if (process_model == nullptr)
        TIS_INTERNAL_ERROR("process_model != NULL");
    // The corner has to be taken out before the next line destroys the process model.
    const DEV_TIMING_MODEL_ENUM corner = process_model->get_timing_corner();
    SIN_FACTORY::destroy(process_model);
    if (!m_load_ip_to_ip_data)
        return;

    const int family_value = static_cast<int>(m_family);
    std::string name;
    int family = family_value;
    // Whether a missing DAG is a broken invariant of the device database.
    bool required = false;
    // A device with its own stem tries three names in order: the multi-corner name, then the
    // modified database for bases 77 to 90 under the project assignment, then the fixed corner. A
    // device without a stem falls back to a database chosen by family.
    if (device_is_supported_for_ip_to_ip_delay_calculation(m_device))
    {
        const std::string& stem = m_device->get_basic_info()->get_string_data(
            static_cast<DEV_BASIC_INFO_STRING_DATA_ENUM>(BASIC_INFO_IP_TO_IP_STEM));
        const int base = base_device();
        if (device_is_supported_for_multi_corner_ip_to_ip_delay_calculation(m_device))
        {
            // The stem has to bring its own trailing separator, as the corner is appended
            // directly. A stem "abc_" with a corner string "tt_85c" gives "ddb_abc_tt_85c". An
            // invalid corner adds nothing, leaving "ddb_abc_".
            name = "ddb_" + stem + (dstr_is_valid_dev_timing_model_enum(corner) ? dstr_get_user_string(corner) : "");
        }
        else if (base >= 77 && base <= 90 && TIS_COMMON_UTIL::is_acf_variable_on(PROJECT_IP_TO_IP_MOD_ASSIGNMENT))
        {
            // Chosen by a project assignment: a database without it is the user's setting.
            name = "ddb_rk318_mod_ip_to_ip_delays_tt_85c";
        }
        else
        {
            name = "ddb_" + stem + "tt_85c";
            required = true;
        }
    }
    else if (family_value == 8)
    {
        name = "ddb_jebrovb3_ip_to_ip_delays_tt_85c";
    }
    else if (family_value == 18)
    {
        name = "ddb_zennockvd6_ip_to_ip_delays_tt_85c";
    }
    else
    {
        name = "ddb_wolmerkvf5es_ip_to_ip_delays_tt_85c";
        // This database is read under family 51 whatever the device's own family is, so name and
        // family have to be changed as a pair.
        family = 51;
    }
    m_micro_tnodes_dag.reset(
        SIN_MICRO_TNODES_DAG::read_dag_from_pdb(name.c_str(), static_cast<DEV_FAMILY_ENUM>(family)));
    if (m_micro_tnodes_dag != nullptr)
        return;
    // A missing DAG is an internal error just for the fixed-corner name of a device with its own
    // stem. In the other cases a non-fatal report is made and construction goes on with a null
    // DAG, which code using the DAG has to expect.
    if (required)
        TIS_INTERNAL_ERROR("m_micro_tnodes_dag != NULL");
    TIS_INTERNAL_ERROR_NON_FATAL("m_micro_tnodes_dag != NULL");
}

// Numbers the clock routing elements in two passes. The first collects the distinct coordinates of
// the spine clocks; the second turns each position into a rank and stores the index by gid. One
// pass would not do, because a rank is known only once all coordinates have been seen.
void TIS_WOLMERKV_INFO_MANAGER::preprocess_clks()
{
    // The element list below comes from the route data, so it must be loaded before the walk. Data
    // that is already loaded is left as it is.
    if (!m_die_info->is_data_loaded(DYGR_DATA_ROUTE))
    {
        tis_debug_printf("TIS_FAMILY_INFO_MANAGER is loading DYGR route database since it is not loaded.");
        m_die_info->load_data(DYGR_DATA_ROUTE, "");
    }
    if (m_route_info == nullptr)
        TIS_INTERNAL_ERROR("route_info != NULL");
    const std::vector<DYGR_ROUTE_ELEMENT>& elements = m_route_info->get_route_elements();
    // Sorted sets drop duplicate coordinates and put them in ascending order, so the distance from
    // begin() is the rank of a column or row.
    std::set<int> columns;
    std::set<int> rows;
    for (const DYGR_ROUTE_ELEMENT& element : elements)
    {
        if (element.get_element_type() != SPINE_CLOCK)
            continue;
        columns.insert(element.get_x());
        rows.insert(element.get_y());
    }
    for (std::size_t gid = 0; gid < elements.size(); ++gid)
    {
        const DYGR_ROUTE_ELEMENT& element = elements[gid];
        if (element.get_element_type() == SPINE_CLOCK)
        {
            // The lookup cannot miss, because the first pass inserted the coordinates of this same
            // element.
            const int column = static_cast<int>(std::distance(columns.begin(), columns.find(element.get_x())));
            const int row = static_cast<int>(std::distance(rows.begin(), rows.find(element.get_y())));
            // Four indexes are set aside per row. With columns 10, 40, 70, 100 and rows 5, 60, the
            // element at (70, 60) has column rank 2 and row rank 1, giving 2 + 4 * 1 = 6. Indexes
            // stay distinct as long as there are at most four distinct columns.
            m_clk_re_gid_to_idx[static_cast<unsigned>(gid)] = column + 4 * row;
        }
        else if (element.get_element_type() == GLOBAL_CLOCK)
        {
            // Global clocks go by element index, four neighbours to one number: 0 to 3 give 0, and
            // 4 to 7 give 1. They share the map with the spine clocks, so equal numbers can occur
            // for both kinds and only the gid tells them apart.
            m_clk_re_gid_to_idx[static_cast<unsigned>(gid)] = element.get_element_index() / 4;
        }
    }
}

// --- Fixed answers -------------------------------------------------------------------------------

DTM_NODE_ENUM TIS_WOLMERKV_INFO_MANAGER::get_dtm_node_enum_from_cdb_re_type(CDB_RE_TYPE re_type)
{
    switch (static_cast<int>(re_type))
    {
    case 1909:
    case 1942:
    case 1946:
    case 1949:
    case 1998:
    case 2015:
    case 2121:
    case 2123:
    case 2176:
    case 2178:
        return static_cast<DTM_NODE_ENUM>(96);
    case 1910:
    case 1947:
    case 1999:
    case 2122:
    case 2177:
        return static_cast<DTM_NODE_ENUM>(97);
    default:
    {
        // An unlisted type is reported without stopping and then answered like the second group. A
        // caller cannot tell this from a real 97 by the return value.
        const std::string text =
            "The CDB_RE_TYPE, " + DBS_TRANSLATOR::get_debug_string_name(re_type) + ", is not supported.";
        TIS_INTERNAL_ERROR_NON_FATAL(text.c_str());
        return static_cast<DTM_NODE_ENUM>(97);
    }
    }
}

DTM_NODE_ENUM TIS_WOLMERKV_INFO_MANAGER::get_power_state_from_gid(unsigned gid) const
{
    return get_vbb_speed_of_gid(gid);
}

// The pointer leads into the manager's own table: the caller must not delete it, and writing
// through it changes the table itself. The range test comes before the indexing because the array
// does no checking of its own.
std::vector<TIS_RC_FLOW_ENUM>* TIS_WOLMERKV_INFO_MANAGER::get_flow_vector(CDB_RE_TYPE re_type)
{
    if (re_type < 0 || re_type >= RE_TYPE_COUNT)
        TIS_INTERNAL_ERROR("there shouldn't be any enum added after CDB_RE_ILLEGAL_TYPE");
    if (m_flow_vector_table == nullptr)
        TIS_INTERNAL_ERROR("m_flow_vector_table != NULL");
    return &m_flow_vector_table[re_type];
}

bool TIS_WOLMERKV_INFO_MANAGER::are_leim_and_input_port_matching(int leim_index, int sub_location,
                                                                 DEV_ROUTING_SWITCH_ENUM switch_type,
                                                                 DB_INPUT_PORT_TYPE port)
{
    return TIS_GORSE_ROUTING_RULES::leim_and_input_port_matching(leim_index, sub_location, switch_type, port);
}

// Finds which load of the driver stands for the given child and returns its index. A driver
// outside the LEIM group takes the first valid load whose switch is off. A LEIM driver is matched
// by the child's sub-location, or by its element index when it has none. Without a match the last
// index is returned, which is -1 for an empty load vector, so callers must be ready for that.
int TIS_WOLMERKV_INFO_MANAGER::find_destination_load(TIS_RE_DELAY_TREE_NODE* node, TIS_RE_DELAY_TREE_NODE* child,
                                                     TIS_ADVANCED_LOADING_INFO* loading_info)
{
    if (loading_info == nullptr)
        TIS_INTERNAL_ERROR("node_loading_info != 0");
    if (node == nullptr)
        TIS_INTERNAL_ERROR("node != 0");
    if (child == nullptr)
        TIS_INTERNAL_ERROR("child != 0");
    const int count = loading_info->get_load_vector_size();
    const int last = count - 1;
    if (!is_leim_driver(static_cast<int>(loading_info->get_driver_type())))
    {
        for (int i = 0; i < count; ++i)
        {
            const TIS_LOAD* load = loading_info->get_load(i);
            if (load->m_is_valid && load->m_switch_mode == TIS_SWITCH_OFF)
                return i;
        }
        return last;
    }

    const int sub_location = child->get_sub_loc();
    const DB_INPUT_PORT_TYPE port = child->get_iterm_type();
    int match = -1;
    // A sub-location of -1 means the child has none. Children with one are compared with the
    // primary loads, those without one with the secondary loads.
    if (sub_location != -1)
    {
        for (int i = 0; i < count && match < 0; ++i)
        {
            const TIS_LOAD* load = loading_info->get_load(i);
            if (load->m_is_secondary)
                continue;
            // Either test is enough: the sub-locations fit for this switch and port, or the load
            // already names the child's gid as its driver. The loop ends at the first hit, so the
            // order of the loads decides between several candidates.
            if (TIS_GORSE_ROUTING_RULES::leim_and_input_port_matching(load->m_leim_sub_loc, sub_location,
                                                                      load->m_switch_type, port) ||
                load->m_driver_gid == child->get_gid())
                match = i;
        }
    }
    else
    {
        const DYGR_ROUTE_ELEMENT* route_element = m_route_info->get_route_element(child->get_gid());
        if (route_element == nullptr)
            TIS_INTERNAL_ERROR("route_element != 0");
        const int element_index = route_element->get_element_index();
        for (int i = 0; i < count && match < 0; ++i)
        {
            const TIS_LOAD* load = loading_info->get_load(i);
            // For a secondary load m_leim_sub_loc is compared with the child's element index
            // rather than with a sub-location. A load that fits must still be switched off;
            // otherwise the internal error below is raised.
            if (!load->m_is_secondary || load->m_leim_sub_loc != element_index)
                continue;
            if (load->m_switch_mode != TIS_SWITCH_OFF)
                TIS_INTERNAL_ERROR("load_ptr->m_switch_mode == TIS_SWITCH_OFF");
            match = i;
        }
    }
    if (match < 0)
        return last;
    if (m_stringent_block_connectivity_checking && match == last)
    {
        const std::string text = "Warning: bad connection faning out of node gid=" + std::to_string(node->get_gid()) +
                                 " (source_type: " + DBS_TRANSLATOR::get_debug_string_name(node->get_re_type()) +
                                 "; dest_port: " + DBS_TRANSLATOR::get_debug_string_name(port) +
                                 "; dest_block: " + DBS_TRANSLATOR::get_debug_string_name(child->get_re_type()) +
                                 ").";
        tis_debug_printf("%s", text.c_str());
    }
    return match;
}

void TIS_WOLMERKV_INFO_MANAGER::load_constant_atom_oterm_delay_dtm_enums(CDB_RE_TYPE src, DB_OUTPUT_PORT_TYPE port,
                                                                         int element_index, DTM_ENUM* e1,
                                                                         DTM_ENUM* e2, DTM_NODE_ENUM* e3)
{
    TIS_GORSE_ROUTING_RULES::constant_atom_oterm_delay_enums(src, port, element_index, e1, e2, e3);
}

std::vector<DEV_ROUTING_SWITCH_ENUM>* TIS_WOLMERKV_INFO_MANAGER::get_switch_type_vector_for_re_type(
    CDB_RE_TYPE node_type, CDB_RE_TYPE next_type)
{
    // The vector is allocated here and no pointer to it is kept, so releasing it falls to the
    // caller. It is not null, but it can be empty: for an unlisted node type, which is also
    // logged, and silently for type 488 followed by a type other than 489, 793 or 794.
    auto* switches = new std::vector<DEV_ROUTING_SWITCH_ENUM>();
    switch (static_cast<int>(node_type))
    {
    case 220:
        *switches = {to_switch(306), to_switch(309)};
        break;
    case 226:
        *switches = {to_switch(201), to_switch(204)};
        break;
    case 488:
        if (next_type == 489 || next_type == 793 || next_type == 794)
            *switches = {to_switch(361), to_switch(362), to_switch(363), to_switch(287)};
        break;
    default:
        tis_debug_printf("Warning - no list of switch types for this RE.");
        break;
    }
    return switches;
}

int TIS_WOLMERKV_INFO_MANAGER::get_num_fake_parasitic_wires(CDB_RE_TYPE re_type)
{
    switch (static_cast<int>(re_type))
    {
    case 12:
    case 191:
    case 203:
        return 2;
    case 46:
    case 193:
    case 194:
    case 195:
    case 201:
        return 1;
    case 198:
    case 200:
    case 208:
    case 209:
        return 4;
    default:
        return 0;
    }
}

void TIS_WOLMERKV_INFO_MANAGER::optionally_modify_loads(CDB_RE_TYPE re_type, TIS_ADVANCED_LOADING_INFO* loading_info)
{
    // These are the same three types that get_switch_type_vector_for_re_type() accepts after type
    // 488, where both 361 and 287 are listed. For them a load of type 287 is rewritten in place to
    // 361. The loading info has to be non-null for these types.
    if (re_type != 489 && re_type != 793 && re_type != 794)
        return;
    for (int i = 0; i < loading_info->get_load_vector_size(); ++i)
    {
        TIS_LOAD* load = loading_info->get_load(i);
        if (load->m_switch_type == 287)
            load->m_switch_type = to_switch(361);
    }
}

int TIS_WOLMERKV_INFO_MANAGER::get_leim_sub_loc(const DYGR_ROUTE_BLOCK_INTERFACE_NODE* leim_node)
{
    return TIS_HULM_INFO_MANAGER::read_leim_sub_loc(leim_node);
}

int TIS_WOLMERKV_INFO_MANAGER::get_sec_leim_index(const DYGR_ROUTE_BLOCK_INTERFACE_NODE* leim_node)
{
    if (leim_node == nullptr || leim_node->get_name() == nullptr)
        TIS_INTERNAL_ERROR("leim_name_str != 0");
    return TIS_GORSE_ROUTING_RULES::sec_leim_index(leim_node);
}

// Scales both edges by the power state of the node and its driver. State 162 uses factor 822
// whatever drives it; state 161 driven by state 162 uses factor 823; other combinations stay as
// they are. With a factor of 1.25, a rise of 200 becomes 250. Since the values are changed in
// place, a second call for the same delay would scale it twice.
void TIS_WOLMERKV_INFO_MANAGER::modify_delay_based_on_vbb_settings(TIS_RE_DELAY_TREE_NODE* node,
                                                                   TIS_RE_DELAY_TREE_NODE* parent, float& rise,
                                                                   float& fall)
{
    if (m_redundancy_option_read)
        return;
    const DTM_NODE_ENUM node_state = node->get_power_state();
    if (node_state == DTM_NODE_NONE)
        TIS_INTERNAL_ERROR("power_state_of_node != DTM_NODE_NONE");
    if (node_state == 162)
    {
        const float factor = vbb_factor(m_dtm_root_node, 822, "scaling_factor_for_low_power_routing != DTM_ILLEGAL_FLOAT",
                                        "scaling_factor_for_low_power_routing != DTM_ILLEGAL_DELAY");
        rise *= factor;
        fall *= factor;
        return;
    }
    // Without a parent there is no driving state to compare, so a root that is not in state 162
    // keeps its delays.
    if (parent == nullptr)
        return;
    const DTM_NODE_ENUM parent_state = parent->get_power_state();
    if (parent_state == DTM_NODE_NONE)
        TIS_INTERNAL_ERROR("power_state_of_parent != DTM_NODE_NONE");
    if (node_state == 161 && parent_state == 162)
    {
        const float factor = vbb_factor(
            m_dtm_root_node, 823,
            "scaling_factor_for_high_power_routing_driven_by_low_power_resource != DTM_ILLEGAL_FLOAT",
            "scaling_factor_for_high_power_routing_driven_by_low_power_resource != DTM_ILLEGAL_DELAY");
        rise *= factor;
        fall *= factor;
    }
}

DTM_NODE_ENUM TIS_WOLMERKV_INFO_MANAGER::get_dtm_node_enum_from_node(TIS_RE_DELAY_TREE_NODE* node)
{
    int x = 0, y = 0, z = 0, element_index = 0;
    if (node == nullptr || !location_of(node->get_gid(), &x, &y, &z, &element_index))
        return DTM_NODE_NONE;
    // The x edges are tested first, so a corner location counts as 46 and not 47. With 50 columns,
    // x values 0 and 49 are edges. Inner locations, a null node and a gid without a location all
    // give DTM_NODE_NONE.
    if (x == 0 || x == m_place_info->get_nx() - 1)
        return static_cast<DTM_NODE_ENUM>(46);
    if (y == 0 || y == m_place_info->get_ny() - 1)
        return static_cast<DTM_NODE_ENUM>(47);
    return DTM_NODE_NONE;
}

DEV_ROUTING_SWITCH_ENUM TIS_WOLMERKV_INFO_MANAGER::get_default_driver_type(CDB_RE_TYPE src, CDB_RE_TYPE dst,
                                                                           DB_INPUT_PORT_TYPE port)
{
    // The base class is asked for every source, and its answer is used for those not listed below.
    // A listed source gets its fixed driver whatever the destination and port are.
    const DEV_ROUTING_SWITCH_ENUM base = TIS_FAMILY_INFO_MANAGER::get_default_driver_type(src, dst, port);
    switch (static_cast<int>(src))
    {
    case 47:
    case 48:
    case 120:
    case 267:
    case 270:
    case 326:
    case 327:
    case 334:
    case 447:
    case 449:
    case 466:
    case 467:
    case 468:
    case 470:
    case 492:
    case 499:
    case 508:
    case 509:
    case 516:
    case 518:
    case 523:
    case 536:
    case 549:
    case 550:
    case 551:
    case 574:
    case 575:
    case 611:
        return to_switch(124);
    case 427:
        return to_switch(23);
    case 1916:
    case 2006:
        return to_switch(0);
    default:
        return base;
    }
}

// --- HMC crossings -------------------------------------------------------------------------------

bool TIS_WOLMERKV_INFO_MANAGER::is_hmc_crossing(unsigned gid)
{
    using TABLE = oneapi::tbb::concurrent_hash_map<unsigned, bool>;
    // Looks the gid up first and walks the netlist only on a miss, then stores the result, so that
    // each gid normally costs one walk. Two threads that miss together both compute the answer,
    // which does no harm because it depends on the routing alone.
    TABLE& table = m_hmc_crossing_gids->m_table;
    {
        // The accessor keeps a read lock on the entry until this block ends. The flag is copied
        // into the return value before the lock goes.
        TABLE::const_accessor found;
        if (table.find(found, gid))
            return found->second;
    }
    // Without a chip entry, a netlist or a node for the gid the answer stays false. That false is
    // stored too, so the routing has to be in place before a gid is first asked about.
    bool crossing = false;
    const CDB_RE_NETLIST* netlist = m_chip_entry != nullptr ? m_chip_entry->get_re_netlist() : nullptr;
    const CDB_RE_NODE* re_node = netlist != nullptr ? netlist->get_re_node(gid) : nullptr;
    if (re_node != nullptr)
    {
        // One MEM_PHY_OUTPUT driver is enough, hence the early exit. Each link from input to
        // source to driver may be null, and such an input is passed over.
        for (const CDB_RE_OBJECT* input : re_node->get_inputs())
        {
            const CDB_RE_OBJECT* source = input != nullptr ? input->get_source() : nullptr;
            const CDB_RE_NODE* driver = source != nullptr ? source->get_re_node() : nullptr;
            const DYGR_ROUTE_ELEMENT* element =
                driver != nullptr ? m_route_info->get_route_element(driver->get_global_id()) : nullptr;
            if (element != nullptr && element->get_element_type() == MEM_PHY_OUTPUT)
            {
                crossing = true;
                break;
            }
        }
    }
    // A concurrent first asker computed the same answer; the first insert stays.
    table.insert(std::make_pair(gid, crossing));
    return crossing;
}

void TIS_WOLMERKV_INFO_MANAGER::remember_hmc_crossing(unsigned gid)
{
    // The element was met with a MEM_PHY_OUTPUT fan-in.  The routing decides first, so that the
    // entry does not depend on whether this meeting came before another query of the gid.
    is_hmc_crossing(gid);
    m_hmc_crossing_gids->m_table.insert(std::make_pair(gid, true));
}
