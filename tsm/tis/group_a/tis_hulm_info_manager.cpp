/*
 * Answers the family-dependent questions of a delay calculation: which flows a routing element
 * type has, which switches drive or load it, which load leads to a given child, and which IC-table
 * index fits neighbouring nodes. The constructor fills the flow table from static rows, and
 * get_flow_vector then hands out pointers into it. The optionally_modify methods change a
 * loading-info object in place, and find_destination_load reads driver and switch types from such
 * an object. Index queries run from get_ic_table_index_between_nodes through get_ic_index to the
 * location, pad and PLL helpers, where -1 means no index.
 */
#include "tis_hulm_info_manager.h"

#include <cctype>
#include <climits>
#include <cstring>
#include <string>

#include "cfg.h"
#include "dbs_translator.h"
#include "dev_device.h"
#include "dmgr_utility.h"
#include "dygr.h"
#include "ombrel_internal_error.h"
#include "tis_advanced_loading_info.h"
#include "tis_common.h"
#include "tis_hulm_info_manager_tables.h"
#include "cdb_re_netlist.h"
#include "tis_re_delay_tree.h"

namespace
{
// The illegal type's value doubles as the table size, so valid types run from 0 to 2688.
constexpr int RE_TYPE_COUNT = 2689;  // CDB_RE_ILLEGAL_TYPE
constexpr int HULM_INFO_MANAGER_QUILLSTOKE_FAMILY = 61;
constexpr int MEAB_FAMILY = 47;
constexpr int RENAMED_DRIVER_FAMILY = 14;
constexpr int SWITCH_LOAD_46 = 46;
constexpr int SWITCH_LOAD_47 = 47;

DEV_ROUTING_SWITCH_ENUM to_switch(int value)
{
    return static_cast<DEV_ROUTING_SWITCH_ENUM>(value);
}

// Both missing cases end in an internal error, which lets callers chain through get_basic_info()
// without testing for null.
const DEV_DEVICE* current_device_with_basic_info()
{
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    if (device == nullptr)
        TIS_INTERNAL_ERROR("No device");
    if (device->get_basic_info() == nullptr)
        TIS_INTERNAL_ERROR("No BASIC_INFO");
    return device;
}

// Types whose LE-buffer switch 46 becomes 47 on loads and drivers.
bool switches_46_to_47(int type)
{
    return (type >= 46 && type <= 48) || (type >= 210 && type <= 213) || type == 231 || type == 232;
}

// The LAB-line driver switches, with "hulm_enable_proper_labline" on and off.
bool is_lab_line_driver(int driver, bool proper_labline)
{
    if (driver == 5 || driver == 46 || driver == 47 || driver == 266)
        return true;
    // The setting widens the list. Driver 62 counts as a LAB-line driver only with it on, while 61
    // counts either way.
    if (proper_labline)
        return (driver >= 61 && driver <= 66) || (driver >= 68 && driver <= 73) || (driver >= 381 && driver <= 384);
    return driver == 61 || driver == 64 || driver == 68 || driver == 69 || driver == 70 || driver == 73;
}

// The quadrant of (x, y) on an nx x ny grid: 0 lower left, 1 lower right, 2 upper right, 3
// upper left.
int quadrant(int x, int y, int nx, int ny)
{
    // The halves use integer division, so on a grid 9 wide the right half starts at x = 4. On a 9
    // x 9 grid, (6, 1) is right and not upper, which gives 1.
    const bool right = x >= nx / 2;
    const bool upper = y >= ny / 2;
    if (!upper)
        return right ? 1 : 0;
    return right ? 2 : 3;
}

// Only 1 to 8 pass as an index. Both 0 and 9 become -1.
int pll_index_or_none(int p)
{
    return p >= 1 && p <= 8 ? p : -1;
}
}  // namespace

// --- Construction ------------------------------------------------------------------------------

TIS_HULM_INFO_MANAGER::TIS_HULM_INFO_MANAGER(DEV_FAMILY_ENUM family, CDB_CHIP_DB_ENTRY* chip, dat_timing_models model,
                                             bool load_routing)
    : TIS_FAMILY_INFO_MANAGER(family, chip, model, load_routing),
      m_output_no_flow_routing_elements(cfg_is_on("tis_output_no_flow_routing_elements", false)),
      m_stringent_block_connectivity_checking(cfg_is_on("tis_stringent_block_connectivity_checking", false)),
      m_add_meab_delay(cfg_is_on("tis_hulm_add_meab_delay", family == MEAB_FAMILY))
{
    // The location data is loaded on demand, and the gid lookups of this class depend on it, so a
    // failed load is fatal here.
    if (!m_die_info->is_data_loaded(DYGR_DATA_LOCATIONS))
    {
        tis_debug_printf("TIS_FAMILY_INFO_MANAGER is loading DYGR GID database since it is not loaded.");
        if (!m_die_info->load_data(DYGR_DATA_LOCATIONS, ""))
            TIS_INTERNAL_ERROR("Unable to load gid data!");
    }
    m_flow_vector_table = std::make_unique<std::vector<TIS_RC_FLOW_ENUM>[]>(RE_TYPE_COUNT);
    // This family comes from the current device, not from the constructor's family argument, which
    // decides the default of m_add_meab_delay.
    const int device_family = current_device_with_basic_info()->get_basic_info()->get_family_enum();

    // Marks the types that some row covers. An empty flow list cannot serve as that mark, because
    // a row with a count of 0 covers its types and adds no flow.
    std::vector<bool> listed(RE_TYPE_COUNT, false);
    for (std::size_t r = 0; r < TIS_HULM_FLOW_ROW_COUNT; ++r)
    {
        const TIS_HULM_FLOW_ROW& row = TIS_HULM_FLOW_ROWS[r];
        // Both ends of a row are inclusive, so a row from 10 to 12 covers three types. A type
        // covered by two rows collects the flows of both, in row order.
        for (int type = row.first; type <= row.last; ++type)
        {
            std::vector<TIS_RC_FLOW_ENUM>& flows = m_flow_vector_table[type];
            listed[type] = true;
            // With the delay switched on, flow 8 stands in for the row's own flows, and the jump
            // to the next type keeps them from being added as well.
            if (row.kind == TIS_HULM_FLOW_MEAB_SWITCH && m_add_meab_delay)
            {
                flows.push_back(static_cast<TIS_RC_FLOW_ENUM>(8));
                continue;
            }
            for (int i = 0; i < row.count; ++i)
                flows.push_back(static_cast<TIS_RC_FLOW_ENUM>(row.flows[i]));
            // The extra flow comes after the row's own flows, so a row with two flows gives three
            // on this family.
            if (row.kind == TIS_HULM_FLOW_EXTRA_15_ON_61 && device_family == HULM_INFO_MANAGER_QUILLSTOKE_FAMILY)
                flows.push_back(static_cast<TIS_RC_FLOW_ENUM>(15));
        }
    }
    for (int type = 0; type < RE_TYPE_COUNT; ++type)
    {
        // Types that no row covers get the default flows 7, 6 and 26, so every type in the table
        // has been decided once the constructor ends.
        if (listed[type])
            continue;
        m_flow_vector_table[type] = {static_cast<TIS_RC_FLOW_ENUM>(7), static_cast<TIS_RC_FLOW_ENUM>(6),
                                     static_cast<TIS_RC_FLOW_ENUM>(26)};
        if (m_output_no_flow_routing_elements)
            tis_debug_printf("Get_flow_vector defaults to set no delay on %s",
                             DBS_TRANSLATOR::get_debug_string_name(static_cast<CDB_RE_TYPE>(type)).c_str());
    }
}

TIS_HULM_INFO_MANAGER::~TIS_HULM_INFO_MANAGER() = default;

// --- Family slots ------------------------------------------------------------------------------

DTM_NODE_ENUM TIS_HULM_INFO_MANAGER::get_dtm_node_enum_from_cdb_re_type(CDB_RE_TYPE re_type)
{
    // Only types 1770 and 1771 have a node kind, 96 and 97. Any other type is an internal error,
    // and as nothing is returned after it, that call must not come back.
    if (re_type == 1770)
        return static_cast<DTM_NODE_ENUM>(96);
    if (re_type == 1771)
        return static_cast<DTM_NODE_ENUM>(97);
    const std::string text =
        "The CDB_RE_TYPE, " + DBS_TRANSLATOR::get_debug_string_name(re_type) + ", is not supported.";
    TIS_INTERNAL_ERROR(text.c_str());
}

DTM_NODE_ENUM TIS_HULM_INFO_MANAGER::get_power_state_from_gid(unsigned) const
{
    return DTM_NODE_NONE;
}

std::vector<TIS_RC_FLOW_ENUM>* TIS_HULM_INFO_MANAGER::get_flow_vector(CDB_RE_TYPE re_type)
{
    // The illegal type itself, 2689, is rejected too, since the table has no entry for it.
    if (re_type < 0 || re_type >= RE_TYPE_COUNT)
        TIS_INTERNAL_ERROR("there shouldn't be any enum added after CDB_RE_ILLEGAL_TYPE");
    // The vector stays owned by the manager, so callers must not delete it. The pointer is good
    // for as long as the manager lives, and a write through it changes later answers for that
    // type.
    return &m_flow_vector_table[re_type];
}

int TIS_HULM_INFO_MANAGER::get_num_fake_parasitic_wires(CDB_RE_TYPE re_type)
{
    switch (static_cast<int>(re_type))
    {
    case 12:
    case 191:
        return 2;
    case 46:
    case 194:
    case 203:
        return 1;
    case 200:
    case 209:
        return 4;
    default:
        return 0;
    }
}

void TIS_HULM_INFO_MANAGER::optionally_modify_loads(CDB_RE_TYPE re_type, TIS_ADVANCED_LOADING_INFO* loading_info)
{
    // Only loads whose switch is exactly 46 change, and only for the listed types. The change is
    // made in the loading info itself, so a second call finds nothing left to do.
    if (!switches_46_to_47(re_type))
        return;
    for (int i = 0; i < loading_info->get_load_vector_size(); ++i)
    {
        TIS_LOAD* load = loading_info->get_load(i);
        if (load->m_switch_type == SWITCH_LOAD_46)
            load->m_switch_type = to_switch(SWITCH_LOAD_47);
    }
}

void TIS_HULM_INFO_MANAGER::optionally_modify_driver(CDB_RE_TYPE re_type, TIS_ADVANCED_LOADING_INFO* loading_info,
                                                     CDB_RE_TYPE parent_type)
{
    // The routing element's own type is only checked for being valid. Whether the driver changes
    // depends on the parent's type below.
    if (re_type == RE_TYPE_COUNT)
        TIS_INTERNAL_ERROR("re_type != CDB_RE_ILLEGAL_TYPE");
    if (switches_46_to_47(parent_type) && loading_info->get_driver_type() == SWITCH_LOAD_46)
        loading_info->set_driver_type(to_switch(SWITCH_LOAD_47));
}

int TIS_HULM_INFO_MANAGER::get_leim_sub_loc(const DYGR_ROUTE_BLOCK_INTERFACE_NODE* leim_node)
{
    return read_leim_sub_loc(leim_node);
}

int TIS_HULM_INFO_MANAGER::read_leim_sub_loc(const DYGR_ROUTE_BLOCK_INTERFACE_NODE* leim_node)
{
    // A name is read as a number from its start: "12A" gives 12, and "A" gives 0. Only an empty
    // name falls back on the node's own sub-location.
    const char* name = leim_node->get_name();
    if (name[0] == '\0')
        return leim_node->get_sub_location();
    // atoi's reading, without its overflow.
    const char* p = name;
    // The casts to unsigned char are needed because isspace and isdigit are undefined for negative
    // character values.
    while (std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    long long value = 0;
    // All digits are walked, but the value stops growing once it passes 2147483648, so the long
    // long cannot overflow. The limit lies one above INT_MAX so that "-2147483648" is still read
    // exactly. "99999999999" stops at 9999999999 and is then clamped to INT_MAX.
    for (; std::isdigit(static_cast<unsigned char>(*p)); ++p)
        if (value <= static_cast<long long>(INT_MAX) + 1)
            value = value * 10 + (*p - '0');
    if (negative)
        value = -value;
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

int TIS_HULM_INFO_MANAGER::get_sec_leim_index(const DYGR_ROUTE_BLOCK_INTERFACE_NODE* leim_node)
{
    const char* name = leim_node->get_name();
    const std::size_t length = std::strlen(name);
    if (length == 0)
        return 0;
    // The last letter counts from 'A', so "12B" gives 1. The result lies in 0 to 25 only if the
    // name ends in a capital letter.
    return name[length - 1] - 'A';
}

bool TIS_HULM_INFO_MANAGER::does_it_support_statistical_local_variation()
{
    return current_device_with_basic_info()->get_basic_info()->get_family_enum() != HULM_INFO_MANAGER_QUILLSTOKE_FAMILY;
}

DEV_ROUTING_SWITCH_ENUM TIS_HULM_INFO_MANAGER::get_lab_driver_enum(const char* name)
{
    const std::size_t length = name != nullptr ? std::strlen(name) : 0;
    // A null or empty name gets the same driver as a last letter that is not listed below, 'C'
    // included.
    if (length == 0)
        return to_switch(80);
    switch (name[length - 1])
    {
    case 'A':
        return to_switch(74);
    case 'B':
        return to_switch(77);
    case 'D':
        return to_switch(83);
    default:
        return to_switch(80);
    }
}

DEV_ROUTING_SWITCH_ENUM TIS_HULM_INFO_MANAGER::get_default_driver_type(CDB_RE_TYPE src, CDB_RE_TYPE dst,
                                                                       DB_INPUT_PORT_TYPE port)
{
    int driver = TIS_FAMILY_INFO_MANAGER::get_default_driver_type(src, dst, port);
    // The loop has no break, so the last row that matches the source wins. Without a match, the
    // base class's answer stands.
    for (std::size_t i = 0; i < TIS_HULM_DRIVER_BY_SOURCE_COUNT; ++i)
        if (TIS_HULM_DRIVER_BY_SOURCE[i].from == src)
            driver = TIS_HULM_DRIVER_BY_SOURCE[i].to;
    if (m_family == RENAMED_DRIVER_FAMILY)
    {
        for (std::size_t i = 0; i < TIS_HULM_FAMILY_14_DRIVER_COUNT; ++i)
        {
            // The break is needed: it stops a renamed driver from being renamed again. With rows 5
            // to 6 and 6 to 7, driver 5 would otherwise end as 7.
            if (TIS_HULM_FAMILY_14_DRIVERS[i].from == driver)
            {
                driver = TIS_HULM_FAMILY_14_DRIVERS[i].to;
                break;
            }
        }
    }
    return to_switch(driver);
}

std::vector<DEV_ROUTING_SWITCH_ENUM>* TIS_HULM_INFO_MANAGER::get_switch_type_vector_for_re_type(CDB_RE_TYPE node_type,
                                                                                              CDB_RE_TYPE)
{
    // Each call allocates a new vector and nothing here keeps it, so the caller has to delete it.
    // This differs from get_flow_vector, whose result belongs to the manager.
    auto* switches = new std::vector<DEV_ROUTING_SWITCH_ENUM>();
    const DEV_DEVICE_ENUM device = current_device_with_basic_info()->get_basic_info()->get_device_enum();
    // These two devices use switch numbers one lower than the rest, for example 178 instead of 179
    // for type 219.
    const bool special = device == 195 || device == 196;
    switch (static_cast<int>(node_type))
    {
    case 219:
        switches->push_back(to_switch(special ? 178 : 179));
        break;
    case 220:
        *switches = {to_switch(special ? 307 : 308), to_switch(special ? 310 : 311)};
        break;
    case 226:
        *switches = {to_switch(special ? 202 : 203), to_switch(special ? 205 : 206)};
        break;
    case 241:
        switches->push_back(to_switch(107));
        break;
    // An unlisted type gives an empty vector, not a null pointer.
    default:
        tis_debug_printf("Warning - no list of switch types for this RE.");
        break;
    }
    return switches;
}

void TIS_HULM_INFO_MANAGER::load_constant_atom_oterm_delay_dtm_enums(CDB_RE_TYPE src, DB_OUTPUT_PORT_TYPE port,
                                                                     int element_index, DTM_ENUM* e1, DTM_ENUM* e2,
                                                                     DTM_NODE_ENUM* e3)
{
    // Outputs are written only when a case matches, so the caller has to set them beforehand. For
    // source 46 the parity of the element index decides: 3 gives 538 and 4 gives 537.
    if (src == 12)
        *e1 = static_cast<DTM_ENUM>(539);
    else if (src == 46)
        *e1 = static_cast<DTM_ENUM>(element_index % 2 != 0 ? 538 : 537);
    // This choice does not depend on the source, so one call may fill all three outputs, only the
    // last two, or none.
    if (port == 9 || port == 10)
    {
        *e2 = static_cast<DTM_ENUM>(port == 9 ? 535 : 536);
        *e3 = static_cast<DTM_NODE_ENUM>(3);
    }
}

// --- Loads -------------------------------------------------------------------------------------

bool TIS_HULM_INFO_MANAGER::are_leim_and_input_port_matching(int load_leim, int child_leim,
                                                             DEV_ROUTING_SWITCH_ENUM switch_type,
                                                             DB_INPUT_PORT_TYPE port)
{
    // Two child indices share one load: children 10 and 11 both belong to load 5.
    if (load_leim != child_leim / 2)
        return false;
    // The switches 74, 77, 80 and 83 are those returned by get_lab_driver_enum. Each pairs with
    // one input port, apart from 80 and 82, which also accept port 32.
    switch (static_cast<int>(switch_type))
    {
    case 74:
    case 76:
        return port == 12;
    case 77:
    case 79:
        return port == 13;
    case 80:
    case 82:
        return port == 14 || port == 32;
    case 83:
    case 85:
        return port == 15;
    default:
        return false;
    }
}

int TIS_HULM_INFO_MANAGER::find_destination_load(TIS_RE_DELAY_TREE_NODE* node, TIS_RE_DELAY_TREE_NODE* child,
                                                 TIS_ADVANCED_LOADING_INFO* loading_info)
{
    if (loading_info == nullptr)
        TIS_INTERNAL_ERROR("node_loading_info != 0");
    if (node == nullptr)
        TIS_INTERNAL_ERROR("node != 0");
    if (child == nullptr)
        TIS_INTERNAL_ERROR("child != 0");
    // Being static, the setting is read on the first call that gets this far and kept, so a later
    // change in the configuration has no effect.
    static const bool proper_labline = cfg_is_on_once("hulm_enable_proper_labline", false);

    const int count = loading_info->get_load_vector_size();
    const int last = count - 1;
    // For other drivers the child is not looked at: the first valid load is taken, or the last one
    // when none is valid. An empty load vector gives -1.
    if (!is_lab_line_driver(loading_info->get_driver_type(), proper_labline))
    {
        for (int i = 0; i < count; ++i)
            if (loading_info->get_load(i)->m_is_valid)
                return i;
        return last;
    }

    const int leim = child->get_leim_idx();
    const DB_INPUT_PORT_TYPE port = child->get_iterm_type();
    int match = -1;
    // A child with a LEIM index is matched against the primary loads by index and port. A child
    // without one is matched against the secondary loads by its element index. In both loops the
    // test on match stops at the first hit.
    if (leim != -1)
    {
        for (int i = 0; i < count && match < 0; ++i)
        {
            const TIS_LOAD* load = loading_info->get_load(i);
            if (!load->m_is_secondary &&
                are_leim_and_input_port_matching(load->m_leim_sub_loc, leim, load->m_switch_type, port))
                match = i;
        }
    }
    else
    {
        const int element_index = m_route_info->get_route_element(child->get_gid()) != nullptr
                                      ? m_route_info->get_route_element(child->get_gid())->get_element_index()
                                      : -1;
        for (int i = 0; i < count && match < 0; ++i)
        {
            const TIS_LOAD* load = loading_info->get_load(i);
            if (load->m_is_secondary && load->m_leim_sub_loc == element_index)
            {
                // A secondary load that matches is expected to be switched off, and any other mode
                // is an internal error.
                if (load->m_switch_mode != TIS_SWITCH_OFF)
                    TIS_INTERNAL_ERROR("load_ptr->m_switch_mode == TIS_SWITCH_OFF");
                match = i;
            }
        }
    }
    if (match < 0)
        return last;
    // The last index is also what a failed search returns, so in strict mode a match there is
    // reported as suspicious. Only a message is printed, and the result stays the same.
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

// --- IC-table index ----------------------------------------------------------------------------

bool TIS_HULM_INFO_MANAGER::get_gid_location(unsigned gid, int* x, int* y, int* index, int* z) const
{
    DEV_LOCATION location;
    // On failure the outputs are left untouched, so callers must test the result before they use
    // them.
    if (!m_device->get_die_info()->get_location(gid, location))
        return false;
    *x = location.get_data(DEV_LOCATION_X);
    *y = location.get_data(DEV_LOCATION_Y);
    *index = location.get_data(DEV_LOCATION_INDEX);
    *z = location.get_data(DEV_LOCATION_Z);
    return true;
}

int TIS_HULM_INFO_MANAGER::get_gid_datum(TIS_RE_DELAY_TREE_NODE* a) const
{
    int value = -1;
    // The null test has to come first, as the gid is read from the node. A failed lookup also
    // gives -1, whatever it may have left in value.
    if (a == nullptr ||
        !m_device->get_die_info()->get_int_data(a->get_gid(), static_cast<DEV_DIE_INFO_INT_DATA_ENUM>(14), &value))
        return -1;
    return value;
}

int TIS_HULM_INFO_MANAGER::get_dqs_pad_index(TIS_RE_DELAY_TREE_NODE* c) const
{
    int x = 0, y = 0, index = 0, z = 0;
    if (!get_gid_location(c->get_gid(), &x, &y, &index, &z))
        return -1;
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    if (device == nullptr)
        TIS_INTERNAL_ERROR("device!=0");
    if (device->get_basic_info() == nullptr)
        TIS_INTERNAL_ERROR("basic_info!= 0");
    constexpr DEV_ELEMENT_ENUM IO_ELEMENT = static_cast<DEV_ELEMENT_ENUM>(163);
    if (device->get_die_info()->get_element_desc_by_enum(IO_ELEMENT) == nullptr)
        TIS_INTERNAL_ERROR("io_elem_desc!= 0");
    const DEV_PAD_INFO* pad_info = device->get_pad_info();
    if (pad_info == nullptr)
        TIS_INTERNAL_ERROR("pad_info != 0");
    // Only x and y of the node are used to find the pad. The index and z from the location play no
    // part.
    const int io_gid = m_place_info->get_global_id(IO_ELEMENT, x, y, 0);
    const DEV_PAD* pad = pad_info->get_pad_by_global_id(io_gid);
    if (pad == nullptr)
        TIS_INTERNAL_ERROR("pad!=0");
    constexpr DEV_PAD_STRING_DATA_ENUM PAD_NAME = static_cast<DEV_PAD_STRING_DATA_ENUM>(4);
    // A pad without a name gives an empty string, in which the search below finds nothing, so the
    // result is -1.
    const std::string text = pad->is_valid_string_enum(PAD_NAME) ? pad->get_string_data(PAD_NAME) : std::string();
    const std::size_t at = text.find("DQS");
    // Two characters must follow "DQS", the digit and the side. "DQS3" stops here, because
    // position 4 is already past its end.
    if (at == std::string::npos || at + 4 >= text.size())
        return -1;
    const char digit = text[at + 3];
    const char side = text[at + 4];
    if (digit < '0' || digit > '5')
        return -1;
    const char* sides = "TBLR";
    // strchr also finds the terminating zero of its string, so a zero character is ruled out
    // before the call.
    const char* found = side != '\0' ? std::strchr(sides, side) : nullptr;
    if (found == nullptr)
        return -1;
    // Each side gets its own block of ten, in the order T, B, L, R. "DQS3L" gives 3 + 10 * 2 = 23,
    // and the results run from 0 to 35.
    return (digit - '0') + 10 * static_cast<int>(found - sides);
}

int TIS_HULM_INFO_MANAGER::get_pllbuf_index(TIS_RE_DELAY_TREE_NODE* b, TIS_RE_DELAY_TREE_NODE* d)
{
    // The null test sits here because get_ic_index passes b on without checking it.
    if (b == nullptr || b->get_re_type() != 53)
        TIS_INTERNAL_ERROR("PLLBUF must be driven by PLL");
    int x = 0, y = 0, index = 0, z = 0;
    if (get_gid_location(d->get_gid(), &x, &y, &index, &z))
    {
        const int clock_buffer = m_place_info->get_global_id(static_cast<DEV_ELEMENT_ENUM>(523), x, y, 0);
        // A negative id means there is no clock buffer at this place, so it is tested before the
        // cast to unsigned.
        const std::vector<unsigned>* listed =
            clock_buffer >= 0 ? m_place_info->get_clock_buffer_global_ids(static_cast<unsigned>(clock_buffer)) : nullptr;
        // If the first listed buffer is an element of kind 309, there is no index. When the
        // location or the list is missing, this test is skipped and the PLL's number decides.
        if (listed != nullptr && m_device->get_die_info()->get_element_enum(listed->front()) == 309)
            return -1;
    }
    return pll_index_or_none(get_pll_index(b->get_gid()));
}

int TIS_HULM_INFO_MANAGER::get_ic_index(TIS_RE_DELAY_TREE_NODE* a, TIS_RE_DELAY_TREE_NODE* b,
                                        TIS_RE_DELAY_TREE_NODE* c, TIS_RE_DELAY_TREE_NODE* d)
{
    // Only c and d are needed in every case. The nodes a and b may be null here, and the helpers
    // that use them do their own tests.
    if (c == nullptr || d == nullptr)
        return -1;
    const int t = c->get_re_type();
    const int u = d->get_re_type();
    const int nx = m_place_info->get_nx();
    const int ny = m_place_info->get_ny();
    int x = 0, y = 0, index = 0, z = 0;
    // The location of d is looked up only in the cases that need it. The coordinates mean
    // something only after this has returned true.
    auto d_location = [&]() { return get_gid_location(d->get_gid(), &x, &y, &index, &z); };

    switch (u)
    {
    case 218:
    case 221:
        if (t == 431)
            return d_location() ? index : -1;
        return -1;
    case 219:
        if (t == 218)
            return d_location() ? quadrant(x, y, nx, ny) : -1;
        return -1;
    case 259:
    {
        if (t != 215 && t != 225 && t != 232 && t != 437 && t != 522 && t != 775)
            return -1;
        // The PLL is d's only child, and its number from 1 to 8 is the index. No child, a second
        // child or a child of another type is an internal error.
        TIS_RE_DELAY_TREE_NODE* pll = d->get_first_child();
        if (pll == nullptr || pll->get_next_sibling() != nullptr)
            TIS_INTERNAL_ERROR("PLL_CLKIN cannot have more than 1 fanout");
        if (pll->get_re_type() != 53)
            TIS_INTERNAL_ERROR("PLL_CLKIN must drive PLL");
        return pll_index_or_none(get_pll_index(pll->get_gid()));
    }
    case 429:
        if (t == 215 || t == 216)
        {
            if (!d_location())
                return -1;
            // On this family the index depends on which edge band the location falls in. On a 40 x
            // 40 grid, x below 10 gives 0, x above 30 gives 4, then y below 10 gives 12 and y
            // above 30 gives 8. Since x is tested first, the corner (5, 5) gives 0. The middle,
            // with x = 10 and x = 30 included, gives -1 unless y decides.
            if (m_family != MEAB_FAMILY)
                return index;
            if (x < nx / 4)
                return 0;
            if (x > 3 * nx / 4)
                return 4;
            if (y < ny / 4)
                return 12;
            if (y > 3 * ny / 4)
                return 8;
            return -1;
        }
        if (t == 37)
            return get_pllbuf_index(b, d);
        if (t == 552)
            return get_gid_datum(a);
        return -1;
    case 449:
        if (t == 215)
        {
            if (!get_gid_location(c->get_gid(), &x, &y, &index, &z))
                return -1;
            // The result is 1 on the bottom and top rows without their corners, and 0 elsewhere.
            // On a 40 x 30 grid, (7, 29) gives 1 and (0, 29) gives 0. The location used is that of
            // c, not d.
            return (y == 0 || y == ny - 1) && x != 0 && x != nx - 1 ? 1 : 0;
        }
        return -1;
    case 450:
    case 460:
        return t == 232 ? get_dqs_pad_index(c) : -1;
    case 552:
        if (t == 562 || t == 563)
            return get_gid_datum(a);
        // Two neighbours of type 552 share the fixed index 0, so no datum is read for them.
        return t == 552 ? 0 : -1;
    case 556:
        return t == 552 ? get_gid_datum(a) : -1;
    case 566:
        if (t == 1901 || t == 1902 || t == 1904)
            return d->get_oterm_type() == 22 || d->get_oterm_type() == 398 ? 0 : -1;
        return -1;
    default:
        return -1;
    }
}

DTM_ENUM TIS_HULM_INFO_MANAGER::get_ic_table_index_between_nodes(TIS_RE_DELAY_TREE_NODE* a, TIS_RE_DELAY_TREE_NODE* b,
                                                                 TIS_RE_DELAY_TREE_NODE* c, TIS_RE_DELAY_TREE_NODE* d)
{
    // An index of -1 is passed on as it is, so turning "no index" into an enum value is left to
    // get_dtm_enum_for_index.
    return DTM_NODE::get_dtm_enum_for_index(get_ic_index(a, b, c, d));
}
