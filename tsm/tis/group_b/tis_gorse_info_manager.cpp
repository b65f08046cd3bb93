/*
 * Answers a timing model's questions about the routing of one device family: which flows a routing
 * element has, which load a driver reaches and which IC index applies between two nodes of a delay
 * tree. The constructor reads the configuration and builds the flow table and m_rules, on which
 * the later lookups depend. Questions that need the device, placement or routing go through the
 * m_rules object, while others call static functions of the same rules class. Decided here are
 * mainly the IC index, the LEIM driver test and a few small mappings of types.
 */
#include "tis_gorse_info_manager.h"

#include <string>

#include "cfg.h"
#include "dbs_translator.h"
#include "dygr.h"
#include "ombrel_internal_error.h"
#include "tis_advanced_loading_info.h"
#include "tis_gorse_routing_rules.h"
#include "tis_hulm_info_manager.h"
#include "tis_re_delay_tree.h"

namespace
{
bool gorse_info_manager_lump_labclk_delay_to_ff()
{
    // The function-local static keeps the first answer for the whole process, so a later change of
    // the setting has no effect, even on a manager built afterwards.
    static const bool lumped = cfg_is_on_once("tis_lump_labclk_delay_to_ff", false);
    return lumped;
}

// The driver switches whose loads are searched by LEIM.
bool gorse_info_manager_is_leim_driver(int driver)
{
    // Read once per process, so the answer for 48 and 60 cannot change between two searches.
    static const bool proper_labline = cfg_is_on_once("gorse_enable_proper_labline", false);
    switch (driver)
    {
    case 5:
    case 46:
    case 47:
    case 59:
    case 67:
    case 266:
        return true;
    case 48:
    case 60:
        return proper_labline;
    default:
        return false;
    }
}

// PLL position 0 gives `zero`, 1 gives `one`, 2 gives `two`; anything else -1.
int gorse_info_manager_by_pll_type(int type, int zero, int one, int two)
{
    switch (type)
    {
    case 0:
        return zero;
    case 1:
        return one;
    case 2:
        return two;
    default:
        return -1;
    }
}
}  // namespace

// The base class is constructed first, so the members passed on below, such as m_die_info and
// m_device, are already initialised. The two settings kept as members are read anew for each
// manager, unlike the lump setting, which is cached for the process.
TIS_GORSE_INFO_MANAGER::TIS_GORSE_INFO_MANAGER(DEV_FAMILY_ENUM family, CDB_CHIP_DB_ENTRY* chip,
                                               dat_timing_models model, bool load_routing)
    : TIS_FAMILY_INFO_MANAGER(family, chip, model, load_routing),
      m_output_no_flow_routing_elements(cfg_is_on("tis_output_no_flow_routing_elements", false)),
      m_stringent_block_connectivity_checking(cfg_is_on("tis_stringent_block_connectivity_checking", false))
{
    TIS_GORSE_ROUTING_RULES::load_gid_data(m_die_info);
    TIS_GORSE_FLOW_SWITCHES switches;
    switches.lump_labclk_delay_to_ff = gorse_info_manager_lump_labclk_delay_to_ff();
    m_flow_vector_table = TIS_GORSE_ROUTING_RULES::build_flow_table(TIS_GORSE_FLOW_ROWS, TIS_GORSE_FLOW_ROWS_COUNT,
                                                                    switches, m_output_no_flow_routing_elements);
    // Created last and used without a null check by the methods below, so m_rules must exist for
    // the manager's whole life.
    m_rules = std::make_unique<TIS_GORSE_ROUTING_RULES>(m_device, m_place_info, m_route_info, m_dtm_root_node,
                                                        static_cast<int>(m_family), m_redundancy_option_read);
}

// Defined in this source file because deleting through a unique_ptr needs the complete
// TIS_GORSE_ROUTING_RULES type, which is known here.
TIS_GORSE_INFO_MANAGER::~TIS_GORSE_INFO_MANAGER() = default;

DTM_NODE_ENUM TIS_GORSE_INFO_MANAGER::get_dtm_node_enum_from_cdb_re_type(CDB_RE_TYPE re_type)
{
    switch (static_cast<int>(re_type))
    {
    case 1909:
    case 1942:
    case 1998:
    case 2015:
        return static_cast<DTM_NODE_ENUM>(96);
    case 1910:
    case 1999:
        return static_cast<DTM_NODE_ENUM>(97);
    default:
    {
        // The list above is closed: a type outside it raises an internal error that names the
        // type, rather than falling back to 96 or 97.
        const std::string text =
            "The CDB_RE_TYPE, " + DBS_TRANSLATOR::get_debug_string_name(re_type) + ", is not supported.";
        TIS_INTERNAL_ERROR(text.c_str());
    }
    }
}

DTM_NODE_ENUM TIS_GORSE_INFO_MANAGER::get_power_state_from_gid(unsigned gid) const
{
    // The power state of a routing element is its VBB speed, so the two queries cannot disagree.
    return get_vbb_speed_of_gid(gid);
}

std::vector<TIS_RC_FLOW_ENUM>* TIS_GORSE_INFO_MANAGER::get_flow_vector(CDB_RE_TYPE re_type)
{
    return TIS_GORSE_ROUTING_RULES::flow_vector(m_flow_vector_table.get(), re_type);
}

int TIS_GORSE_INFO_MANAGER::find_destination_load(TIS_RE_DELAY_TREE_NODE* node, TIS_RE_DELAY_TREE_NODE* child,
                                                  TIS_ADVANCED_LOADING_INFO* loading_info)
{
    // Loading info is optional. Without it the driver is unknown and the search runs as for a
    // driver that is not a LEIM driver.
    const bool leim_driver =
        loading_info != nullptr && gorse_info_manager_is_leim_driver(static_cast<int>(loading_info->get_driver_type()));
    return m_rules->find_destination_load(node, child, loading_info, leim_driver,
                                          m_stringent_block_connectivity_checking);
}

bool TIS_GORSE_INFO_MANAGER::are_leim_and_input_port_matching(int leim_index, int sub_location,
                                                              DEV_ROUTING_SWITCH_ENUM switch_type,
                                                              DB_INPUT_PORT_TYPE port)
{
    return TIS_GORSE_ROUTING_RULES::leim_and_input_port_matching(leim_index, sub_location, switch_type, port);
}

int TIS_GORSE_INFO_MANAGER::get_hssi_channel_num(unsigned gid)
{
    return m_rules->hssi_channel_num(gid);
}

// Picks the index from the pair of types, node (t) and child (u); -1 means that the pair has none
// or that a needed location was not found. The root matters just for the channel-group and
// inter-quad cases, and it is not checked for null here.
int TIS_GORSE_INFO_MANAGER::get_ic_index(TIS_RE_DELAY_TREE_NODE* root, TIS_RE_DELAY_TREE_NODE* node,
                                         TIS_RE_DELAY_TREE_NODE* child)
{
    if (node == nullptr || child == nullptr)
        return -1;
    const int t = node->get_re_type();
    const int u = child->get_re_type();
    int x = 0, y = 0, sub_location = 0;
    switch (u)
    {
    case 259:
        // The first two positions swap: PLL position 0 gives index 1, position 1 gives 0 and
        // position 2 stays 2.
        if (t == 215)
            return gorse_info_manager_by_pll_type(get_pll_type_enum(child->get_gid()), 1, 0, 2);
        // Here position 2 shares index 0 with position 1.
        if (t == 436)
            return gorse_info_manager_by_pll_type(get_pll_type_enum(child->get_gid()), 1, 0, 0);
        // Under 37, position 2 has no index and gives -1.
        if (t == 37)
            return gorse_info_manager_by_pll_type(get_pll_type_enum(child->get_gid()), 1, 0, -1);
        return -1;
    case 260:
        return t == 493 ? gorse_info_manager_by_pll_type(get_pll_type_enum(child->get_gid()), 1, 0, 0) : -1;
    case 429:
    case 497:
        if (t == 215 || t == 216)
            return m_rules->location(child->get_gid(), &x, &y, &sub_location) ? sub_location : -1;
        if (t == 448 || t == 37 || t == 493)
        {
            bool corner = false;
            const TIS_GORSE_CLOCK_NETWORK network = m_rules->clock_network(child, &corner);
            // The PLL type is looked up only where the network index depends on it: below 37 or
            // 493, on a global or quadrant clock. It is taken from the node, not from the child as
            // for 259 and 260; in the other cases -1 is handed on.
            const bool by_pll = t != 448 && (network == TIS_GORSE_GLOBAL_CLOCK || network == TIS_GORSE_QUADRANT_CLOCK);
            return TIS_GORSE_ROUTING_RULES::clock_network_index(t, network, corner,
                                                                by_pll ? get_pll_type_enum(node->get_gid()) : -1);
        }
        return -1;
    case 449:
        // A 215 node without a location still gets index 0; only a node of another type gives -1.
        if (t != 215 || !m_rules->location(node->get_gid(), &x, &y, &sub_location))
            return t == 215 ? 0 : -1;
        // Index 1 is for the first and last row without their corners. On a 10 by 8 grid, (3, 7)
        // gives 1, while (0, 7) and (3, 4) give 0.
        return (y == 0 || y == m_rules->ny() - 1) && x != 0 && x != m_rules->nx() - 1 ? 1 : 0;
    case 486:
    case 487:
    case 494:
    case 495:
        if (t != 431)
            return -1;
        return m_rules->location(child->get_gid(), &x, &y, &sub_location) ? sub_location : -1;
    case 488:
        if (t != 486 && t != 495)
            return -1;
        // The index comes from the quadrant of the child's position, not from its sub-location as
        // in the cases above.
        return m_rules->location(child->get_gid(), &x, &y, &sub_location) ? m_rules->quadrant(x, y) : -1;
    case 552:
        // The group is that of the tree's root, so all such steps in one tree share it, whatever
        // node they start from.
        if (t >= 560 && t <= 563)
            return m_rules->root_channel_group(root);
        if (t == 552)
        {
            // Integer division first rounds an odd count down to an even one: 4 and 5 quads both
            // give a last argument of 3.
            const int quads = m_place_info->get_num_element(static_cast<DEV_ELEMENT_ENUM>(403));
            return m_rules->inter_quad_index(root, node, child, 2 * (quads / 2) - 1);
        }
        return -1;
    case 556:
    case 557:
        return t == 552 ? m_rules->root_channel_group(root) : -1;
    case 1930:
        // The divider index applies just to a child with iterm type 788; other 1930 children get
        // -1.
        if (t == 1922 && child->get_iterm_type() == 788)
            return m_rules->clock_divider_index(node, child, false);
        return -1;
    default:
        return -1;
    }
}

DTM_ENUM TIS_GORSE_INFO_MANAGER::get_ic_table_index_between_nodes(TIS_RE_DELAY_TREE_NODE* root,
                                                                  TIS_RE_DELAY_TREE_NODE*,
                                                                  TIS_RE_DELAY_TREE_NODE* node,
                                                                  TIS_RE_DELAY_TREE_NODE* child)
{
    // The unnamed second node has no influence on the result. A -1 from get_ic_index is passed on
    // as it is, so the conversion has to cope with it.
    return DTM_NODE::get_dtm_enum_for_index(get_ic_index(root, node, child));
}

void TIS_GORSE_INFO_MANAGER::load_constant_atom_oterm_delay_dtm_enums(CDB_RE_TYPE src, DB_OUTPUT_PORT_TYPE port,
                                                                      int element_index, DTM_ENUM* e1, DTM_ENUM* e2,
                                                                      DTM_NODE_ENUM* e3)
{
    TIS_GORSE_ROUTING_RULES::constant_atom_oterm_delay_enums(src, port, element_index, e1, e2, e3);
}

std::vector<DEV_ROUTING_SWITCH_ENUM>* TIS_GORSE_INFO_MANAGER::get_switch_type_vector_for_re_type(
    CDB_RE_TYPE node_type, CDB_RE_TYPE next_type)
{
    return TIS_GORSE_ROUTING_RULES::switch_types(node_type, next_type);
}

int TIS_GORSE_INFO_MANAGER::get_num_fake_parasitic_wires(CDB_RE_TYPE re_type)
{
    return TIS_GORSE_ROUTING_RULES::num_fake_parasitic_wires(re_type);
}

void TIS_GORSE_INFO_MANAGER::optionally_modify_loads(CDB_RE_TYPE re_type, TIS_ADVANCED_LOADING_INFO* loading_info)
{
    TIS_GORSE_ROUTING_RULES::modify_loads(re_type, loading_info);
}

int TIS_GORSE_INFO_MANAGER::get_leim_sub_loc(const DYGR_ROUTE_BLOCK_INTERFACE_NODE* leim_node)
{
    return TIS_HULM_INFO_MANAGER::read_leim_sub_loc(leim_node);
}

int TIS_GORSE_INFO_MANAGER::get_sec_leim_index(const DYGR_ROUTE_BLOCK_INTERFACE_NODE* leim_node)
{
    return TIS_GORSE_ROUTING_RULES::sec_leim_index(leim_node);
}

void TIS_GORSE_INFO_MANAGER::modify_delay_based_on_vbb_settings(TIS_RE_DELAY_TREE_NODE* node,
                                                                TIS_RE_DELAY_TREE_NODE* parent, float& rise,
                                                                float& fall)
{
    // Rise and fall are references, so the caller's own delays are changed; applying this twice to
    // the same values would scale them twice.
    m_rules->scale_by_vbb(node, parent, rise, fall);
}

DEV_ROUTING_SWITCH_ENUM TIS_GORSE_INFO_MANAGER::get_default_driver_type(CDB_RE_TYPE src, CDB_RE_TYPE dst,
                                                                        DB_INPUT_PORT_TYPE port)
{
    // Sources 427 and 2006 have fixed drivers whatever the destination and port are; the base
    // class decides for the rest.
    if (src == 427)
        return static_cast<DEV_ROUTING_SWITCH_ENUM>(24);
    if (src == 2006)
        return static_cast<DEV_ROUTING_SWITCH_ENUM>(0);
    return TIS_FAMILY_INFO_MANAGER::get_default_driver_type(src, dst, port);
}
