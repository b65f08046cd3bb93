// RC simulation body: the loading of a driver (its wire, its fan-outs as loads, which loads the
// tree's children are) and the switch modes of parasitic loads.
#include "tis_advanced_spice_rc_body.h"

#include <cstdio>
#include <string>

#include "dbs_translator.h"
#include "dev_device.h"
#include "dev_die_info.h"
#include "dmgr_utility.h"
#include "dygr.h"
#include "ombrel_internal_error.h"
#include "tis_advanced_parasitic_data.h"
#include "tis_common.h"
#include "tis_fpga_re_delay_tree.h"
#include "tis_manager_impl.h"

namespace
{
// Gathers what the simulation must know about one driver and then settles the mode of each of its
// loads. A build method resets the loading info, fills in driver and wire, adds the loads and last
// lets the info manager modify both. The mapping step then ties tree children to loads, writing
// load and switch indexes into the caller's transient slots and turning matched loads on. The
// parasitic step reads configuration bits and must follow the mapping, because a non-local load
// whose bits say on but whose mode is not on raises an internal error there. Grouping merges
// neighbouring loads that share a position.
constexpr CDB_RE_TYPE NO_PARENT_RE_TYPE = static_cast<CDB_RE_TYPE>(2689);
// Fan-outs of this type get an explicit capacitance computed from their wire length; the others
// are inserted with -1.0.
constexpr CDB_RE_TYPE CAPACITIVE_LOAD_RE_TYPE = static_cast<CDB_RE_TYPE>(1253);
// Marks a load whose driver gid is not known. The mapping step replaces it with the child's gid,
// and the bit lookup by gid skips loads that still carry it.
constexpr unsigned NO_GID = ~0u;
// The local branch of update_parasitic_wires raises an internal error for an element type outside
// these three.
constexpr int ELEMENT_LAB_LINE = 43;
constexpr int ELEMENT_LOCAL = 282;
constexpr int ELEMENT_LEIM = 540;
constexpr DTM_NODE_ENUM LOW_POWER = static_cast<DTM_NODE_ENUM>(162);

// Looks the die up again on each call, so no pointer is kept across a change of the current
// device. Device, die info and die must all exist, or an assertion fails.
DYGR_DIE_INFO* current_die()
{
    DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    TIS_ASSERT(device != 0 && device->get_die_info() != 0);
    DYGR_DIE_INFO* die = device->get_die_info()->get_dygr_die_info();
    TIS_ASSERT(die != 0);
    return die;
}

// A node that does not cast to the FPGA type counts as non-local, so callers need no test of their
// own.
bool is_local_node(TIS_RE_DELAY_TREE_NODE* node)
{
    TIS_FPGA_RE_DELAY_TREE_NODE* fpga = node->cast_to_fpga_re_delay_tree_node();
    return fpga != nullptr && fpga->is_local();
}

// Falls back to 85 both without a manager and for a reading outside -200 to 200: 250 gives 85,
// while 200 itself is kept.
int temperature_of(const TIS_MANAGER_IMPL* manager)
{
    const int t = manager != nullptr ? manager->get_temperature() : 85;
    return t < -200 || t > 200 ? 85 : t;
}

// Zero and NO_GID both stand for no gid here, which matters when group_equivalent_loads chooses
// the head of a group.
bool real_gid(unsigned gid)
{
    return gid != 0 && gid != NO_GID;
}
}  // namespace

// Local nodes take their loads from the info manager when the local-loads trait is on; in all
// other cases the loads are built from the fan-out list. The driver and load modifications come
// last because they work on the driver type and loads entered before them.
void TIS_ADVANCED_SPICE_RC_BODY::build_loading_info(TIS_RE_DELAY_TREE_NODE* node, TIS_RE_DELAY_TREE_NODE* parent,
                                                    TIS_RE_DELAY_TREE_TRANSIENT_NODE* own,
                                                    TIS_ADVANCED_LOADING_INFO* info)
{
    TIS_ASSERT(info != 0);
    // The caller may pass the same info for one node after another, as add_leim_delay does, so the
    // previous node's loads must go first.
    info->reset_loading_info();
    load_basic_loading_info(node, parent, own, info);
    const bool local = is_local_node(node);
    if (local && m_local_loads_trait)
    {
        m_info_manager->load_local_loads(node, info);
        info->prepare_for_nlspc_circuit_conversion();
        count(STAT_LAB_LINES);
    }
    else
    {
        add_loads_to_loading_info(node, info);
        // With the trait off a local node uses the general fan-out path but is still counted among
        // the lab lines.
        count(local ? STAT_LAB_LINES : STAT_RES);
    }
    const CDB_RE_TYPE parent_type = parent != nullptr ? parent->get_re_type() : NO_PARENT_RE_TYPE;
    m_info_manager->optionally_modify_driver(node->get_re_type(), info, parent_type);
    m_info_manager->optionally_modify_loads(node->get_re_type(), info);
}

// Unlike build_loading_info, this makes no exception for local nodes: their loads also come from
// the fan-out list, and each node is counted under STAT_RES.
void TIS_ADVANCED_SPICE_RC_BODY::build_wolmerkv_loading_info(TIS_RE_DELAY_TREE_NODE* node,
                                                             TIS_RE_DELAY_TREE_NODE* parent,
                                                             TIS_RE_DELAY_TREE_TRANSIENT_NODE* own,
                                                             TIS_ADVANCED_LOADING_INFO* info)
{
    TIS_ASSERT(info != 0);
    info->reset_loading_info();
    load_basic_loading_info(node, parent, own, info);
    add_loads_to_loading_info(node, info);
    count(STAT_RES);
    const CDB_RE_TYPE parent_type = parent != nullptr ? parent->get_re_type() : NO_PARENT_RE_TYPE;
    m_info_manager->optionally_modify_driver(node->get_re_type(), info, parent_type);
    m_info_manager->optionally_modify_loads(node->get_re_type(), info);
}

// Fills in everything but the loads. It also has an effect on the node itself, which is flagged as
// fdim for certain driver switches; the flag is set here but not cleared.
void TIS_ADVANCED_SPICE_RC_BODY::load_basic_loading_info(TIS_RE_DELAY_TREE_NODE* node, TIS_RE_DELAY_TREE_NODE* parent,
                                                         TIS_RE_DELAY_TREE_TRANSIENT_NODE* own,
                                                         TIS_ADVANCED_LOADING_INFO* info)
{
    TIS_ASSERT(info != 0);
    const unsigned g = node->get_gid();
    const CDB_RE_TYPE t = node->get_re_type();
    const CDB_RE_TYPE p = parent != nullptr ? parent->get_re_type() : NO_PARENT_RE_TYPE;
    // For a slot that back_annotate_re_children_with_loads has filled, this is the switch index of
    // the matched load on the parent, so it selects the switch through which the parent reaches
    // this node.
    const int d = own->get_driver_index();

    info->set_gid(g);
    info->set_driver_position(m_info_manager->get_driver_position(g, d));
    const DEV_ROUTING_SWITCH_ENUM s = m_info_manager->get_switch_type(g, t, d, p, node->get_iterm_type());

    // Negative means not known. The values stay negative if the node has no timing data or if the
    // timing data itself holds negative numbers.
    double r = -1.0;
    double c = -1.0;
    const DYGR_ROUTE_TIMING_INFO* timing = current_die()->get_route_timing_info();
    if (timing->has_timing_node(g))
    {
        const DYGR_ROUTE_TIMING_NODE timing_node = timing->get_timing_node(g);
        r = timing_node.get_resistance_per_micron();
        c = timing_node.get_capacitance_per_micron();
    }
    // One negative value is enough to ask for the defaults, and both variables are handed over for
    // it.
    if (r < 0.0 || c < 0.0)
        m_info_manager->get_default_wire_R_and_C(t, r, c);
    info->set_wire_C(c);
    // Only the resistance is scaled, by switch type and temperature: 2.0 per micron with a factor
    // of 1.1 is stored as 2.2. The capacitance is stored as read and gets its 1e-15 factor when
    // the circuit is filled.
    info->set_wire_R(r * m_info_manager->get_wire_resistance_scale_factor(s, temperature_of(m_tis_manager)));
    info->set_length(m_info_manager->get_wire_length(g, t));

    const int switch_number = static_cast<int>(s);
    // Numbers 218, 219 and 222 count as V4 drivers and 229 to 231 as H4 drivers. The gap is
    // deliberate in the test: 220 and 221 set no flag and are not counted.
    if (switch_number == 218 || switch_number == 219 || switch_number == 222)
    {
        node->set_is_fdim(true);
        count(STAT_V4_DRIVERS);
    }
    else if (switch_number >= 229 && switch_number <= 231)
    {
        node->set_is_fdim(true);
        count(STAT_H4_DRIVERS);
    }
    info->set_driver_type(s);
    info->set_driver_power_mode(node->get_power_state());
}

// Appends one load per fan-out of the node. It does not reset the info, so a caller that wants
// only these loads must do that before.
void TIS_ADVANCED_SPICE_RC_BODY::add_loads_to_loading_info(TIS_RE_DELAY_TREE_NODE* node,
                                                           TIS_ADVANCED_LOADING_INFO* info)
{
    if (info == nullptr)
        TIS_INTERNAL_ERROR("loading_info !=0");
    const unsigned g = node->get_gid();
    const DYGR_ROUTE_TIMING_INFO* timing = current_die()->get_route_timing_info();
    const bool has_timing = timing->has_timing_node(g);
    // The default-constructed node is a filler for the case without timing data; has_timing guards
    // the one place that reads it.
    const DYGR_ROUTE_TIMING_NODE timing_node = has_timing ? timing->get_timing_node(g) : DYGR_ROUTE_TIMING_NODE();
    const int num_fanout = m_info_manager->get_num_fanout(g);
    for (int i = 0; i < num_fanout; ++i)
    {
        const unsigned f = m_info_manager->get_fanout_gid(g, i);
        const int position = m_info_manager->get_loading_position(g, i);
        // Without timing data each fan-out is taken to enter through switch index 0.
        const int switch_index = has_timing ? timing_node.get_load_idriver(i) : 0;
        const DEV_ROUTING_SWITCH_ENUM switch_type =
            m_info_manager->get_fanout_switch_type(f, switch_index, node->get_re_type());
        const DTM_NODE_ENUM power_mode = m_info_manager->get_power_state_from_gid(f);
        // A negative capacitance tells later steps that no explicit value is given; observe_stage
        // then derives one from the switch type and mode.
        double capacitance = -1.0;
        if (m_info_manager->get_re_type_for_gid(f) == CAPACITIVE_LOAD_RE_TYPE)
        {
            double r = -1.0;
            double c = -1.0;
            if (timing->has_timing_node(f))
                c = timing->get_timing_node(f).get_capacitance_per_micron();
            // Just the capacitance is needed here; r exists because the default lookup fills both
            // values.
            if (c < 0.0)
                m_info_manager->get_default_wire_R_and_C(CAPACITIVE_LOAD_RE_TYPE, r, c);
            // Length times capacitance per micron, scaled by 1e-15: a length of 100 with 0.2 per
            // micron gives 20 * 1e-15 = 2e-14.
            capacitance = m_info_manager->get_wire_length(f, CAPACITIVE_LOAD_RE_TYPE) * c * 1e-15;
        }
        // Each load starts switched off. Later steps turn it on when a child is matched to it, or
        // parasitic when the bits or the statistical model say so.
        info->create_and_insert_load(false, f, position, switch_index, switch_type, TIS_SWITCH_OFF,
                                     m_info_manager->get_vthresh_at_load(), i, -1, -1, -1,
                                     m_info_manager->is_fanout_purely_redundant(g, i), nullptr, 0, power_mode,
                                     capacitance);
    }
    // Sorting and preparing wait until the last load is in. add_measuring_points_to_nlspc_circuit
    // insists that a load's vector position equals its m_load_index, so the order must be final
    // before children are mapped.
    info->sort_loading();
    info->prepare_for_nlspc_circuit_conversion();
}

// Does the load part of the local path of build_loading_info alone: no reset, no driver or wire
// data, no counting and no modification by the info manager.
void TIS_ADVANCED_SPICE_RC_BODY::add_loads_to_local_loading_info(TIS_RE_DELAY_TREE_NODE* node,
                                                                 TIS_ADVANCED_LOADING_INFO* info)
{
    TIS_ASSERT(info != 0);
    m_info_manager->load_local_loads(node, info);
    info->prepare_for_nlspc_circuit_conversion();
}

// The children array must run parallel to the node's sibling list on entry, since slots are
// matched to children by position.
void TIS_ADVANCED_SPICE_RC_BODY::map_load_positions_onto_re_children(TIS_RE_DELAY_TREE_NODE* node,
                                                                     TIS_ADVANCED_LOADING_INFO* info,
                                                                     TIS_RE_DELAY_TREE_TRANSIENT_NODE** children)
{
    TIS_ASSERT(info != 0);
    // A local node is always matched, whatever its fan-out count; another node without fan-outs
    // has nothing to match and goes straight to the sort.
    if (is_local_node(node) || m_info_manager->get_num_fanout(node->get_gid()) != 0)
        back_annotate_re_children_with_loads(node, info, children);
    // The sort key is the load index, so this has to follow the matching that writes the indexes
    // into the slots.
    node->sort_child_nodes_by_load_index(children);
}

// How a child finds its load depends on the node. A non-local node searches by gid alone, a local
// node with the trait on searches by destination alone, and a local node with the trait off tries
// the gid first and the destination if that fails.
void TIS_ADVANCED_SPICE_RC_BODY::back_annotate_re_children_with_loads(TIS_RE_DELAY_TREE_NODE* node,
                                                                      TIS_ADVANCED_LOADING_INFO* info,
                                                                      TIS_RE_DELAY_TREE_TRANSIENT_NODE** children)
{
    TIS_ASSERT(info != 0);
    const bool local = is_local_node(node);
    int i = 0;
    for (TIS_RE_DELAY_TREE_NODE* child = node->get_first_child(); child != nullptr;
         child = child->get_next_sibling(), ++i)
    {
        TIS_RE_DELAY_TREE_TRANSIENT_NODE* slot = children[i];
        TIS_LOAD* load = nullptr;
        int a = -1;
        const bool by_gid = !m_local_loads_trait || !local;
        if (by_gid)
            load = info->find_load_with_gid(child->get_gid(), &a, false);
        const bool by_destination = local && (m_local_loads_trait || load == nullptr);
        if (by_destination)
        {
            a = find_destination_load(node, child, info);
            // The index is checked against the vector because the search can return -1 when there
            // is no fitting load.
            load = a >= 0 && a < info->get_load_vector_size() ? info->get_load(a) : nullptr;
        }
        // A missing connection is only printed, and only under stringent checking. The loop
        // continues and the child's slot is left as it was.
        if (load == nullptr && m_stringent_connectivity_checking)
        {
            const std::string line = "Bad connection faning out of node gid=" + std::to_string(node->get_gid()) +
                                     " (type=" + DBS_TRANSLATOR::get_debug_string_name(node->get_re_type()) +
                                     ") to node gid=" + std::to_string(child->get_gid()) + " (type=" +
                                     DBS_TRANSLATOR::get_debug_string_name(child->get_re_type()) + ").";
            tis_debug_printf("%s", line.c_str());
        }
        if (load != nullptr && load->m_is_valid && a != -1)
        {
            load->m_switch_mode = TIS_SWITCH_ON;
            load->m_node = child;
            // Taking over the child's gid lets update_parasitic_wires look up this load's bits,
            // which it does by gid outside the local branch.
            if (load->m_driver_gid == NO_GID)
                load->m_driver_gid = child->get_gid();
            slot->set_load_index(a);
            // load_basic_loading_info reads this back as the driver index when the child's own
            // loading is built from the same slot.
            slot->set_driver_index(load->m_switch_index);
            count(local ? STAT_ROUTED_ON_LL : STAT_ROUTED_ON_RE);
        }
    }
}

// Returns the m_load_index of a load, or -1 if there are no loads. The caller uses the result as a
// vector position, which relies on the two being equal.
int TIS_ADVANCED_SPICE_RC_BODY::find_destination_load(TIS_RE_DELAY_TREE_NODE* node, TIS_RE_DELAY_TREE_NODE* child,
                                                      TIS_ADVANCED_LOADING_INFO* info)
{
    TIS_ASSERT(node != 0);
    TIS_ASSERT(child != 0);
    TIS_ASSERT(info != 0);
    TIS_RE_DELAY_TREE_NODE* destination = child;
    // Looks one level below the child, and the first destination found there wins. If there is
    // none, the child itself is used.
    if (!child->is_dest())
    {
        for (TIS_RE_DELAY_TREE_NODE* c = child->get_first_child(); c != nullptr; c = c->get_next_sibling())
        {
            if (c->is_dest())
            {
                destination = c;
                break;
            }
        }
    }
    const int leim = destination->get_leim_idx();
    // A destination without a LEIM index cannot be compared with the loads' interface indexes, so
    // the info manager decides.
    if (leim == -1)
        return m_info_manager->find_destination_load(node, destination, info);
    const int size = info->get_load_vector_size();
    if (size == 0)
        return -1;
    for (int i = 0; i < size; ++i)
    {
        if (info->get_load(i)->m_interface_index == leim)
            return info->get_load(i)->m_load_index;
    }
    // With no exact match the last load is taken: for interface indexes 3, 5 and 7 and a LEIM
    // index of 9, the load with 7 is returned.
    return info->get_load(size - 1)->m_load_index;
}

// Merges runs of loads with equal position into their first load. Only neighbours are compared, so
// equal positions must be adjacent. With positions 5, 5, 5, 7, real gids and max_group 2, the
// first two merge, the third 5 opens a new group and three loads remain. Loads are deleted, so
// indexes taken before the call need not hold after it.
void TIS_ADVANCED_SPICE_RC_BODY::group_equivalent_loads(TIS_RE_DELAY_TREE_NODE*, TIS_ADVANCED_LOADING_INFO* info,
                                                        int max_group)
{
    TIS_ASSERT(info != 0);
    int head = -1;
    int counter = 0;
    int i = 0;
    while (i < info->get_load_vector_size())
    {
        TIS_LOAD* load = info->get_load(i);
        // The counter is tested first, which keeps the initial head of -1 from being used as an
        // index.
        if (counter == 0 || load->m_position != info->get_load(head)->m_position)
        {
            head = i;
            counter = 1;
            ++i;
            continue;
        }
        ++counter;
        // All branches below delete one load and leave i alone, because the next load slides into
        // place i.
        if (real_gid(load->m_driver_gid))
        {
            TIS_LOAD* h = info->get_load(head);
            if (real_gid(h->m_driver_gid))
            {
                h->add_equivalent_destination(load->m_driver_gid);
                // The group counts as switched on as soon as one member is, otherwise deleting a
                // routed load would lose its state.
                if (load->m_switch_mode == TIS_SWITCH_ON)
                    h->m_switch_mode = TIS_SWITCH_ON;
                info->delete_load(i);
            }
            else
            {
                // A head without a real gid gives way to the first load that has one, but this is
                // accepted only for the second load of a group. Since the head sits directly
                // before i, deleting it leaves head on the moved load and i on the next one.
                if (head != i - 1)
                    TIS_INTERNAL_ERROR("current_load_ptr == &(loading_info->m_load_vector[i-1])");
                if (counter != 2)
                    TIS_INTERNAL_ERROR("equivalent_load_counter==2");
                // The load moves into the head's place and heads the group from now on.
                info->delete_load(head);
            }
        }
        else
            info->delete_load(i);
        // A full group is closed by clearing the counter, which makes the next load a head even if
        // it has the same position.
        if (counter >= max_group)
            counter = 0;
    }
    info->sort_loading();
    info->prepare_for_nlspc_circuit_conversion();
}

// An s1 of 0 means there is no first bit to satisfy, so the second alone decides between on and
// off. With a real first bit, both set gives on, the first alone gives parasitic, and the second
// alone gives off. The off case is also counted here, so a call is not free of side effects.
TIS_SWITCH_MODE_ENUM TIS_ADVANCED_SPICE_RC_BODY::get_switch_mode_based_on_cram_bits(int s1, int s2, bool bit1,
                                                                                    bool bit2)
{
    // An index of -1 yields a mode that neither caller acts on, so the load keeps the mode it had.
    if (s1 == -1 || s2 == -1)
        return static_cast<TIS_SWITCH_MODE_ENUM>(4);
    if ((s1 == 0 || bit1) && bit2)
        return TIS_SWITCH_ON;
    if (bit1 && !bit2)
        return TIS_SWITCH_PARA;
    count(STAT_OFF_LOADS);
    return TIS_SWITCH_OFF;
}

// Works in one of three ways: without parasitic data it turns a statistical number of off loads
// parasitic, for local nodes it tests bits by block location, and for the rest it tests bits by
// the load's gid.
void TIS_ADVANCED_SPICE_RC_BODY::update_parasitic_wires(TIS_RE_DELAY_TREE_NODE* node, TIS_ADVANCED_LOADING_INFO* info)
{
    TIS_ASSERT(node != 0);
    TIS_ASSERT(info != 0);
    const bool local = is_local_node(node);
    if (m_parasitic_data == nullptr)
    {
        const int n = m_statistical_parasitic_modeling ? m_info_manager->get_num_fake_parasitic_wires(node->get_re_type())
                                                       : 0;
        if (n <= 0)
            return;
        int turned = 0;
        // Takes the first n loads that are off and passes over the others: with n = 2 and modes
        // off, on, off, off, the first and third become parasitic.
        for (int i = 0; i < info->get_load_vector_size() && turned < n; ++i)
        {
            TIS_LOAD* load = info->get_load(i);
            if (load->m_switch_mode == TIS_SWITCH_OFF)
            {
                load->m_switch_mode = TIS_SWITCH_PARA;
                ++turned;
            }
        }
        count(STAT_PARA_MISC, n);
        return;
    }
    TIS_GENERAL_INTERCONNECT_ENABLED_BIT_SET* bits = m_parasitic_data->get_general_interconnect_enabled_bit_set();
    TIS_ASSERT(bits != 0);
    DYGR_DIE_INFO* die = current_die();

    if (local && m_local_loads_trait)
    {
        const DYGR_ROUTE_ELEMENT* element = die->get_route_info()->get_route_element(node->get_gid());
        TIS_ASSERT(element != 0);
        const int element_type = static_cast<int>(element->get_element_type());
        if (element_type != ELEMENT_LAB_LINE && element_type != ELEMENT_LOCAL && element_type != ELEMENT_LEIM)
            TIS_INTERNAL_ERROR("element_type == DEV_ELEMENT_LAB_LINE || element_type == DEV_ELEMENT_LOCAL || "
                               "element_type == DEV_ELEMENT_LEIM");
        const DYGR_BLK_INTERFACES_INFO* interfaces = die->get_place_info()->get_blk_interfaces_info();
        TIS_ASSERT(interfaces != NULL);
        const int x = element->get_x();
        const int y = element->get_y();
        if (element_type == ELEMENT_LEIM)
            TIS_INTERNAL_ERROR("lim_interface_node != 0");
        const std::string name = interfaces->get_interface_name(0, x, y);
        const DYGR_ROUTE_BLOCK_INTERFACE* block = die->get_route_info()->get_block_interface(0, name);
        // Without a block interface or a matching interface node there are no bits to consult, and
        // the loads keep their modes.
        if (block == nullptr)
            return;
        const DYGR_ROUTE_BLOCK_INTERFACE_NODE* lim =
            block->get_node(element->get_element_type(), element->get_element_index());
        if (lim == nullptr)
            return;
        const int num_conns = lim->get_num_connections();
        for (int i = 0; i < info->get_load_vector_size(); ++i)
        {
            TIS_LOAD* load = info->get_load(i);
            // The load number doubles as the connection index on the interface node; -1 means the
            // load has no connection to look up.
            const int k = load->m_load_number;
            if (k == -1)
                continue;
            if (!(k >= 0 && k < num_conns))
                TIS_INTERNAL_ERROR("fanout_idx >= 0 && fanout_idx < num_lim_conns");
            const DYGR_BLOCK_CONNECTION* conn = lim->get_connection(k);
            const int s1 = conn->m_sram_bit_1;
            const int s2 = conn->m_sram_bit_2;
            if (s1 < -1 || s2 < -1)
                TIS_INTERNAL_ERROR("s1 >= -1 && s2 >= -1");
            const int sub = conn->m_leim_index;
            bool bit1 = s1 > 0 && bits->special_test_sram_bit(x, y, sub, s1);
            bool bit2 = false;
            // The second bit is read only if it can matter. When a real first bit is clear, the
            // mode is off whatever the second one holds.
            if (bit1 || s1 == 0)
                bit2 = s2 >= 1 && bits->special_test_sram_bit(x, y, sub, s2);
            const TIS_SWITCH_MODE_ENUM mode = get_switch_mode_based_on_cram_bits(s1, s2, bit1, bit2);
            if (mode == TIS_SWITCH_PARA)
            {
                load->m_switch_mode = TIS_SWITCH_PARA;
                count(STAT_PARA_LL);
            }
            else if (mode == TIS_SWITCH_ON)
                count(STAT_ON_LL);
        }
        return;
    }

    const DYGR_ROUTE_TIMING_INFO* timing = die->get_route_timing_info();
    const DYGR_ROUTE_TIMING_NODE timing_node = timing->get_timing_node(node->get_gid());
    for (int i = 0; i < info->get_load_vector_size(); ++i)
    {
        TIS_LOAD* load = info->get_load(i);
        const int k = load->m_load_number;
        // The bits below are looked up by the load's gid and its load number, so a load lacking
        // either is skipped.
        if (load->m_driver_gid == NO_GID || k == -1)
            continue;
        int position = 0;
        int s1 = 0;
        int s2 = 0;
        timing_node.get_load(k, &position, &s1, &s2);
        if (s1 < -1 || s2 < -1)
            TIS_INTERNAL_ERROR("s1 >= -1 && s2 >= -1");
        // Indexes below 1 name no bit to test. An s1 of 0 therefore leaves bit1 false, and
        // get_switch_mode_based_on_cram_bits treats that index as satisfied by itself.
        const bool bit1 = s1 >= 1 && bits->test_sram_bit(load->m_driver_gid, s1);
        const bool bit2 = s2 >= 1 && bits->test_sram_bit(load->m_driver_gid, s2);
        const TIS_SWITCH_MODE_ENUM mode = get_switch_mode_based_on_cram_bits(s1, s2, bit1, bit2);
        if (mode == TIS_SWITCH_PARA)
        {
            load->m_switch_mode = TIS_SWITCH_PARA;
            count(local ? STAT_PARA_LL : STAT_PARA_RE);
        }
        else if (mode == TIS_SWITCH_ON)
        {
            count(local ? STAT_ON_LL : STAT_ON_RE);
            // Bits that switch a load on must agree with the routing tree, where only matched
            // children have turned their loads on. Local nodes are exempt from this check.
            if (load->m_switch_mode != TIS_SWITCH_ON && !local)
            {
                const DYGR_ROUTE_ELEMENT* driver = die->get_route_info()->get_route_element(node->get_gid());
                const DYGR_ROUTE_ELEMENT* target = die->get_route_info()->get_route_element(load->m_driver_gid);
                // A missing route element is described by -1 in each field, so that the message
                // can still be built.
                auto describe = [](const DYGR_ROUTE_ELEMENT* e, int* x, int* y, int* z, int* index) {
                    *x = e != nullptr ? e->get_x() : -1;
                    *y = e != nullptr ? e->get_y() : -1;
                    *z = e != nullptr ? e->get_sub_location() : -1;
                    *index = e != nullptr ? e->get_element_index() : -1;
                };
                int dx, dy, dz, di, lx, ly, lz, li;
                describe(driver, &dx, &dy, &dz, &di);
                describe(target, &lx, &ly, &lz, &li);
                const std::string driver_name =
                    DBS_TRANSLATOR::get_debug_string_name(m_info_manager->get_re_type_for_gid(node->get_gid()));
                const std::string load_name =
                    DBS_TRANSLATOR::get_debug_string_name(m_info_manager->get_re_type_for_gid(load->m_driver_gid));
                char text[1024];
                std::snprintf(text, sizeof text,
                              "CRAM bit setting discrepancy for %s:X%dY%dZ%dI%d --> %s:X%dY%dZ%dI%d (1st CRAM bits: "
                              "%d, 2nd CRAM bits: %d)\nThe cause of the problem is likely in the MCF file, please "
                              "contact MCF group for this matter.\n",
                              driver_name.c_str(), dx, dy, dz, di, load_name.c_str(), lx, ly, lz, li, s1, s2);
                TIS_INTERNAL_ERROR(text);
            }
        }
    }
}
