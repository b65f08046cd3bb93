// The incremental routing-delay annotation ("iDAT"): the store keeps the delay trees of the
// last run; a new run compares them with the new trees, simulates only the trees that are new
// or changed and the unchanged trees whose parasitic loading the change touches, and then
// redoes the cheap steps of the full flow over the whole design.  Without what the comparison
// needs, it falls back to a full annotation.

#include <map>
#include <set>
#include <string>

#include "cfg.h"
#include "dbs_translator.h"
#include "dstr_translator_enums_auto.h"
#include "dygr.h"
#include "ombrel_internal_error.h"
#include "tis_advanced_parasitic_data.h"
#include "tis_advanced_spice_rc_interface.h"
#include "qtl.h"
#include "tis_common.h"
#include "tis_dump_file.h"
#include "tis_delay_engine_common.h"
#include "tis_fpga_re_delay_tree.h"
#include "tis_manager.h"
#include "tis_manager_impl.h"
#include "tis_msg.h"
#include "nlspc.h"
#include "tis_advanced_loading_info.h"
#include "tis_re_delay_tree_netlist.h"
#include "tis_re_delay_tree_transient_node.h"

namespace
{
using TREE_SET = std::set<TIS_RE_DELAY_TREE_NODE*>;
using GID_MAP = std::map<unsigned, TIS_RE_DELAY_TREE_NODE*>;

// The members read the configuration in their initialisers, so the values are fixed when the
// object is built. A switch that is not configured takes the default given here.
struct IDAT_SWITCHES
{
    // When off, only the new or changed trees are simulated. Neighbours that share a multiplexer
    // with them keep the delays of the last run.
    bool do_parasitics = cfg_is_on("TIS_IDAT_DO_PARASITICS", true);
    // Chooses how the parasitic information is brought up to date: on, it is collected again from
    // the whole new netlist; off, only the bits of removed and added trees are cleared and set.
    // The second way needs the parasitic data of the manager, so
    // start_compute_delay_on_netlist_incrementally then demands it.
    bool full_parasitic_collection = cfg_is_on("TIS_IDAT_DO_FULL_PARASITIC_COLLECTION", true);
    bool show_stages = cfg_is_on("TIS_IDAT_SHOW_RE_DELAY_IN_DIFFERENT_STAGES", false);
    // The default -1 becomes the largest unsigned value by the cast. This and the other show_
    // members matter only while show_stages is on.
    unsigned show_gid = static_cast<unsigned>(cfg_get_int_value("TIS_IDAT_SHOW_GID", -1));
    DB_INPUT_PORT_TYPE show_iport = iport_of(cfg_get_value("TIS_IDAT_SHOW_IPORT"));
    unsigned short show_physical_port = static_cast<unsigned short>(cfg_get_int_value("TIS_IDAT_SHOW_PHYSICAL_PORT", 0));
    unsigned short show_literal = static_cast<unsigned short>(cfg_get_int_value("TIS_IDAT_SHOW_LIT_IDX", 0));
    int show_adder = cfg_get_int_value("TIS_IDAT_SHOW_DELAY_ADDER", 0);
    bool dump_reannotate_set = cfg_is_on("TIS_DUMP_REANNOTATE_SET", false);
    bool dump_statistics = cfg_is_on("TIS_DUMP_IDAT_STAT", true);
    bool print_bad_message = cfg_is_on("TIS_PRINT_BAD_MESSAGE", false);

    // A lookup that ends in DB_MAX_INPUT_PORT_TYPE is replaced by port 14177, so show_stage does
    // not pass that end value on as a port.
    static DB_INPUT_PORT_TYPE iport_of(const std::string& name)
    {
        const DB_INPUT_PORT_TYPE port = DBS_TRANSLATOR::get_input_port_type_by_string(name.c_str());
        return port == DB_MAX_INPUT_PORT_TYPE ? static_cast<DB_INPUT_PORT_TYPE>(14177) : port;
    }
};

// The switches are built at the first call and shared from then on. A configuration change made
// after that call has no effect for the rest of the process.
const IDAT_SWITCHES& idat_switches()
{
    static const IDAT_SWITCHES switches;
    return switches;
}

// Traces one connection, chosen by the show_ switches, through the incremental flow. The same key
// is read from the store at each stage, so two successive lines that differ show between which
// steps the delay changed.
void show_stage(TIS_MANAGER_IMPL* impl, const char* label)
{
    const IDAT_SWITCHES& s = idat_switches();
    if (!s.show_stages)
        return;
    // An adder outside the store's range reads as the base delay.
    const int adder = s.show_adder >= 0 && s.show_adder < TIS_MAX_DELAY ? s.show_adder : 0;
    // The port is unsigned, so the upper bound is the only one to test; a port out of range is
    // read as port 0, and the printed line shows the value used, not the one configured.
    const unsigned short physical_port = s.show_physical_port < TIS_MAX_PHYSICAL_PORT ? s.show_physical_port : 0;
    int rise = 0;
    int fall = 0;
    int min_rise = 0;
    int min_fall = 0;
    impl->get_re_delay_value_by_gid(s.show_gid, s.show_iport, physical_port, s.show_literal,
                                    static_cast<tis_delay_adder_types>(adder), &rise, &fall, &min_rise, &min_fall);
    tis_debug_printf("%s: %u, %s, %u, %d, %d, rise = %d, fall = %d, min_rise = %d, min_fall = %d", label, s.show_gid,
                     DBS_TRANSLATOR::get_debug_string_name(s.show_iport).c_str(), physical_port,
                     static_cast<int>(s.show_literal), adder, rise, fall, min_rise, min_fall);
}

// Every gid of the trees to its root: each root and every node below it that is not a
// destination; a gid met twice keeps its first root.
void create_gid_to_delay_tree_root_ptr_map(TIS_RE_DELAY_TREE_NETLIST* netlist, GID_MAP* map)
{
    // Trees are taken in netlist order, and emplace does nothing for a key already present. If gid
    // 70 lies in trees 2 and 5, it therefore maps to the root of tree 2.
    for (int i = 0; i < netlist->get_num_trees(); ++i)
    {
        TIS_RE_DELAY_TREE_NODE* root = netlist->get_tree(i);
        map->emplace(root->get_gid(), root);
        tis_for_each_annotated_node(root, [&](TIS_RE_DELAY_TREE_NODE* node) {
            // The collectors look up drivers of a multiplexer in this map. A destination drives
            // nothing further in its tree, so it needs no entry.
            if (!node->is_dest())
                map->emplace(node->get_gid(), root);
        });
    }
}

// A null at either step gives a null die. The collectors take that as "nothing to compare" and add
// no tree, so missing parasitic data leaves the re-annotation set empty instead of stopping the
// run.
DYGR_DIE_INFO* die_of(TIS_ADVANCED_PARASITIC_DATA* data)
{
    TIS_GENERAL_INTERCONNECT_ENABLED_BIT_SET* set =
        data != nullptr ? data->get_general_interconnect_enabled_bit_set() : nullptr;
    return set != nullptr ? set->get_die_info() : nullptr;
}

// Keeps the re-annotation set and the added set disjoint. Added trees are simulated in any case,
// so a root present in both would be simulated twice.
void add_unless_added(TIS_RE_DELAY_TREE_NODE* root, const TREE_SET& added, TREE_SET* reannotate)
{
    if (added.count(root) == 0)
        reannotate->insert(root);
}

// The second value of a driver's load at one of its fan-outs: what decides whether two drivers
// into one multiplexer load their common input alike.
int load_value(const DYGR_DIE_INFO* die, unsigned gid, int fanout_index)
{
    int position = 0;
    int bit_1 = 0;
    int bit_2 = 0;
    // The call fills all three outputs; the position and the second bit are fetched only because
    // it asks for them.
    die->get_route_timing_info()->get_timing_node(gid).get_load(fanout_index, &position, &bit_1, &bit_2);
    return bit_1;
}

// Handles one connection of a changed tree that leaves a general routing element. It looks at the
// other drivers of the node and marks the trees of those whose load value equals that of the
// parent. Example: node 500 is driven by 100 with value 1 and can also be driven by 200 with value
// 1 and 300 with value 0; the tree through 200 is marked, the one through 300 is not.
void collect_re_node_to_reannotate(TIS_RE_DELAY_TREE_NODE* node, TIS_RE_DELAY_TREE_NODE* parent,
                                   TIS_ADVANCED_PARASITIC_DATA* data, const TREE_SET& added, TREE_SET* reannotate,
                                   const GID_MAP& map)
{
    DYGR_DIE_INFO* die = die_of(data);
    if (die == nullptr)
        return;
    const DYGR_ROUTE_ELEMENT* element = die->get_route_info()->get_route_element(parent->get_gid());
    const int index = element != nullptr ? element->find_fanout_index(node->get_gid()) : -1;
    // Without a fan-out index there is no load value to compare with, so this connection marks
    // nothing. The message appears only when the switch asks for it.
    if (index < 0)
    {
        if (idat_switches().print_bad_message)
            tis_debug_printf("BAD: Cannot find fanout index for connection from %u,%s to %u,%s", parent->get_gid(),
                             DBS_TRANSLATOR::get_debug_string_name(parent->get_re_type()).c_str(), node->get_gid(),
                             DBS_TRANSLATOR::get_debug_string_name(node->get_re_type()).c_str());
        return;
    }
    const int load = load_value(die, parent->get_gid(), index);
    TIS_GENERAL_INTERCONNECT_ENABLED_BIT_SET* set = data->get_general_interconnect_enabled_bit_set();
    const int num_fanin = set->get_num_fanin(node->get_gid());
    for (int i = 0; i < num_fanin; ++i)
    {
        unsigned driver = 0;
        unsigned short driver_fanout = 0;
        set->get_fanin_connection(node->get_gid(), i, &driver, &driver_fanout);
        // The parent is the changed connection itself, so only the other inputs of the multiplexer
        // are of interest.
        if (driver == parent->get_gid())
            continue;
        const auto found = map.find(driver);
        // The map covers the new netlist only. A driver that is not in it carries no routing now,
        // so there is no delay to redo.
        if (found != map.end() && load_value(die, driver, driver_fanout) == load)
            add_unless_added(found->second, added, reannotate);
    }
}

// The counterpart of collect_re_node_to_reannotate for a parent that is a local line. Candidates
// come from the block fan-in graph, and the state of the enabled bits takes the place of the load
// value. The caller must pass a local parent and a node that is not a source; otherwise an
// internal error is raised.
void collect_labline_to_reannotate(TIS_RE_DELAY_TREE_NODE* node, TIS_RE_DELAY_TREE_NODE* parent,
                                   TIS_ADVANCED_PARASITIC_DATA* data, TIS_ADVANCED_PARASITIC_INFO* info,
                                   const TREE_SET& added, TREE_SET* reannotate, const GID_MAP& map)
{
    if (node->is_src())
        TIS_INTERNAL_ERROR("dst_node_to_check must not be a source RE");
    if (!parent->is_local())
        TIS_INTERNAL_ERROR("Parent of dst_node_to_check must be a LABLINE or LOCALLINE");
    DYGR_DIE_INFO* die = die_of(data);
    if (die == nullptr || info == nullptr)
        return;
    const DYGR_ROUTE_INFO* route = die->get_route_info();
    const DYGR_ROUTE_ELEMENT* element = route->get_route_element(parent->get_gid());
    TIS_ASSERT(element != 0);
    const DEV_ELEMENT_ENUM element_type = element->get_element_type();
    // The type is compared with the group of each fan-in below to recognise the parent, so it has
    // to be one of these three kinds.
    if (element_type != DEV_ELEMENT_LAB_LINE && element_type != DEV_ELEMENT_LOCAL && element_type != DEV_ELEMENT_LEIM)
        TIS_INTERNAL_ERROR("element_type == DEV_ELEMENT_LAB_LINE || element_type == DEV_ELEMENT_LOCAL || element_type "
                           "== DEV_ELEMENT_LEIM");
    const int leim_index = node->get_leim_idx();
    const DYGR_BLK_INTERFACES_INFO* interfaces = die->get_place_info()->get_blk_interfaces_info();
    // Without an input index or the interface table the fan-in graph cannot be addressed, and the
    // connection marks nothing.
    if (leim_index < 0 || interfaces == nullptr)
        return;
    const int x = element->get_x();
    const int y = element->get_y();
    const std::string lab_name = interfaces->get_interface_name(0, x, y);
    const std::string leim_name = interfaces->get_interface_name(1, x, y);
    TIS_GENERAL_INTERCONNECT_ENABLED_BIT_SET* set = data->get_general_interconnect_enabled_bit_set();
    TIS_GENERAL_INTERCONNECT_ENABLED_BIT_SET::t_graph* graph = nullptr;
    const int num_fanin = set->get_ptr_block_fanin_graph(lab_name, leim_name, leim_index, &graph);
    int state = 0;
    int unused = 0;
    // The state for the parent's own connection is the reference that each other fan-in is
    // measured against. The last argument is filled by the call but not used.
    info->get_set_clr_enabled_bits_on_lab_line_by_gid(parent->get_gid(), node->get_gid(), leim_index, die,
                                                      TIS_ADVANCED_PARASITIC_INFO::TIS_GET, &state, &unused);
    for (int i = 0; i < num_fanin; ++i)
    {
        DEV_ELEMENT_ENUM group{};
        unsigned short local_index = 0;
        unsigned short connection = 0;
        set->get_special_fanin_connection(lab_name, leim_name, leim_index, i, &group, &local_index, &connection);
        // The candidates lie at the parent's own location, so element type and index together are
        // enough to recognise the parent and skip it.
        if (group == element_type && local_index == element->get_element_index())
            continue;
        // The fan-in graph names an input by group and index only. The parent's x, y and
        // sub-location complete it to a global id; a negative id means there is no such element
        // here.
        const int gid = route->get_global_id(group, x, y, element->get_sub_location(), local_index);
        if (gid < 0)
            continue;
        const auto found = map.find(static_cast<unsigned>(gid));
        if (found == map.end())
            continue;
        int other_state = 0;
        info->get_set_clr_enabled_bits_on_lab_line_by_gid(static_cast<unsigned>(gid), node->get_gid(), leim_index,
                                                          die, TIS_ADVANCED_PARASITIC_INFO::TIS_GET, &other_state,
                                                          &unused);
        if (other_state == state)
            add_unless_added(found->second, added, reannotate);
    }
}

// Walks each changed tree and passes every connection without a source at either end to the
// collector that suits its parent. The changed trees may be old or new ones, but the map leads to
// roots of the new netlist, so only those are collected. The result is a set, so a tree touched by
// many connections is still listed once.
void collect_trees_to_reannotate(const TREE_SET& changed, TIS_ADVANCED_PARASITIC_DATA* data,
                                 TIS_ADVANCED_PARASITIC_INFO* info, const TREE_SET& added, TREE_SET* reannotate,
                                 const GID_MAP& map)
{
    struct STEP
    {
        TIS_RE_DELAY_TREE_NODE* node;
        TIS_RE_DELAY_TREE_NODE* parent;
    };
    for (TIS_RE_DELAY_TREE_NODE* root : changed)
    {
        // An explicit stack instead of recursion keeps long routing chains from using up the call
        // stack. Each entry carries its parent, because the collectors work on connections, not on
        // nodes.
        std::vector<STEP> stack{{root, nullptr}};
        while (!stack.empty())
        {
            const STEP step = stack.back();
            stack.pop_back();
            TIS_RE_DELAY_TREE_NODE* node = step.node;
            TIS_RE_DELAY_TREE_NODE* parent = step.parent;
            // The root has no parent and so no connection to test. The source test also keeps the
            // condition under which collect_labline_to_reannotate would raise an internal error
            // from arising.
            if (parent != nullptr && !node->is_src() && !parent->is_src())
            {
                if (parent->is_local())
                    collect_labline_to_reannotate(node, parent, data, info, added, reannotate, map);
                else
                    collect_re_node_to_reannotate(node, parent, data, added, reannotate, map);
            }
            // Children are pushed even when the connection above them was skipped, so everything
            // below a source is still reached. The visiting order does not matter, since the
            // results go into a set.
            for (TIS_RE_DELAY_TREE_NODE* child = node->get_first_child(); child != nullptr;
                 child = child->get_next_sibling())
                stack.push_back({child, node});
        }
    }
}
}  // namespace

// Tests in order the manager, the trees of the last run and, on request, the parasitic data; the
// later tests go through the manager, so it must come first. A false result makes the caller fall
// back to the full flow.
bool TIS_ADVANCED_SPICE_RC_INTERFACE::check_incremental_flow(bool need_parasitic_data)
{
    if (m_tis_manager == nullptr)
    {
        tis_debug_printf("iDAT pre-requisite not met due to missing timing manager");
        return false;
    }
    if (m_tis_manager->get_tis_re_delay_tree_netlist() == nullptr)
    {
        tis_debug_printf("iDAT pre-requisite not met due to missing TIS_RE_DELAY_TREE_NETLIST");
        return false;
    }
    if (need_parasitic_data && m_tis_manager->get_tis_advanced_parasitic_data() == nullptr)
    {
        tis_debug_printf("iDAT pre-requisite not met due to missing TIS_ADVANCED_PARASITIC_DATA");
        return false;
    }
    return true;
}

// Returns false without touching the stored delays when the run is refused or the stored trees do
// not match the stored delays. Otherwise it either hands over to the full flow and returns its
// result, or updates the store and returns true.
bool TIS_ADVANCED_SPICE_RC_INTERFACE::start_compute_delay_on_netlist_incrementally(
    TIS_RE_DELAY_TREE_NETLIST* current_netlist, CDB_ATOM_NETLIST* netlist, bool serial)
{
    // Before the store's delays of the last run are touched: they stay as they were.
    if (m_spice_rc->refuses("start_compute_delay_on_netlist_incrementally") || refuses_trees(current_netlist))
        return false;
    // The comparison takes the store's trees as those its delays were computed from: trees of an
    // earlier run would leave the delays of what changed since then wrong.
    const TIS_RE_DELAY_TREE_NETLIST* kept =
        m_tis_manager != nullptr ? m_tis_manager->get_tis_re_delay_tree_netlist() : nullptr;
    // Missing trees pass this test and lead to the full annotation further down. Only trees that
    // exist but belong to another run are refused here.
    if (kept != nullptr && !store()->are_routing_trees_of_last_run(kept))
    {
        tis_post_msg(tis_create_incremental_base_not_last_run_msg(static_cast<int>(m_timing_model)));
        return false;
    }
    // Noted after the last refusal and before the two flows part, so a refused call records
    // nothing, while the incremental and the full run both do.
    store()->note_computed();
    store()->note_routing_trees(current_netlist);
    const IDAT_SWITCHES& s = idat_switches();
    // The parasitic data is demanded only when bits are to be updated tree by tree. With the
    // default switches, on and on, the argument is false, and a missing data object merely leaves
    // the set of neighbours empty.
    if (!check_incremental_flow(s.do_parasitics && !s.full_parasitic_collection))
    {
        tis_debug_printf("Incremental routing delay annotation pre-requisite not met.  Revert to full routing delay "
                         "annotation");
        tis_debug_printf("TIS_MANAGER deleting all stored RE delays from last DAT run");
        // The full flow starts from an empty delay store, so no entry of a tree that no longer
        // exists can survive it.
        store()->m_re_delays.clear();
        return start_compute_delay_on_netlist(current_netlist, netlist, serial);
    }
    TIS_MANAGER_IMPL* impl = store();
    TIS_RE_DELAY_TREE_NETLIST* old_netlist = m_tis_manager->get_tis_re_delay_tree_netlist();
    const bool variation = current_netlist->support_statistical_local_variation();
    TREE_SET removed;
    TREE_SET added;

    if (!s.do_parasitics)
    {
        collect_parasitic_information(current_netlist);
        old_netlist->netlist_differ(current_netlist, &removed, &added);
        // Removal must come before the simulation: an old and a new tree can share gids, and
        // unsetting them afterwards would wipe out fresh delays.
        remove_delay_tree_set_timing_and_power_info(&removed);
        set_spice_rc_body_info();
        init_delay_tree_set_timing_and_power_info(&added);
        // A false result of the parallel run means that the set still has to be done, one tree
        // after the other.
        if (!parallel_annotate_delay_tree_set(&added))
            serial_annotate_delay_tree_set(&added);
        // Runs over the whole design, because removal also unset the pad-to-core adders of the
        // removed trees. The summing step stands last, after the steps that prepare its input.
        update_iterm_delay_for_pad_to_core_delay_chain_by_cdb_netlist(netlist);
        if (variation)
            run_statistical_local_variation(current_netlist, true);
        equalize_minmax_clock_delays_in_tis_manager(netlist);
        propagate_and_sum_re_delays_to_atom_iterms_and_tis_manager(netlist);
        return true;
    }

    show_stage(impl, "1.5");
    // The removed set holds trees of the stored netlist, the added set trees of the new one. A
    // changed tree counts as both: its old form is removed and its new form added.
    old_netlist->netlist_differ(current_netlist, &removed, &added);
    show_stage(impl, "2.5");
    GID_MAP map;
    create_gid_to_delay_tree_root_ptr_map(current_netlist, &map);
    show_stage(impl, "3.5");
    remove_delay_tree_set_timing_and_power_info(&removed);
    show_stage(impl, "4.5");
    TREE_SET reannotate;
    TIS_ADVANCED_PARASITIC_DATA* data = m_tis_manager->get_tis_advanced_parasitic_data();
    // Both sets matter: a removed tree takes its load off the shared multiplexers, an added one
    // puts load on. The bit states are compared here before the parasitic information is brought
    // up to date for this run.
    collect_trees_to_reannotate(removed, data, m_parasitic_info, added, &reannotate, map);
    collect_trees_to_reannotate(added, data, m_parasitic_info, added, &reannotate, map);
    show_stage(impl, "5.5");
    if (s.dump_reannotate_set)
    {
        QTL_ZOFSTREAM dump;
        if (tis_open_dump_file(dump, "tis_reannotate_set.dump", false))
        {
            // The set is ordered by pointer, so the gids appear in address order, which can differ
            // from run to run. Sort the dumps before comparing them.
            for (TIS_RE_DELAY_TREE_NODE* root : reannotate)
                dump << root->get_gid() << "\n";
            tis_close_dump_file(dump);
        }
    }
    if (s.dump_statistics)
    {
        tis_debug_printf("IDAT Statistics:");
        tis_debug_printf("\tTotal number of trees in new netlist = %d", current_netlist->get_num_trees());
        tis_debug_printf("\tNumbers of trees to remove = %d", static_cast<int>(removed.size()));
        tis_debug_printf("\tNumbers of trees to add = %d", static_cast<int>(added.size()));
        // Since this set excludes added trees, the last two counts add up to the trees simulated:
        // with 10 added and 4 to re-annotate, 14 simulations run.
        tis_debug_printf("\tNumbers of trees to re-annotate = %d", static_cast<int>(reannotate.size()));
    }
    show_stage(impl, "6.5");
    if (s.full_parasitic_collection)
        collect_parasitic_information(current_netlist);
    else
    {
        // Clear first, then set. A bit used by an old tree and again by a new one ends up set; in
        // the reverse order the clearing would remove it and the simulation would see too little
        // load.
        update_cram_bits(&removed, TIS_ADVANCED_PARASITIC_INFO::TIS_CLR);
        update_cram_bits(&added, TIS_ADVANCED_PARASITIC_INFO::TIS_SET);
    }
    show_stage(impl, "8.5");
    // Both sets are simulated only now, when the parasitic information describes the new routing.
    annotate_delay_tree_set(&added);
    annotate_delay_tree_set(&reannotate);
    show_stage(impl, "9.5");
    update_iterm_delay_for_pad_to_core_delay_chain_by_cdb_netlist(netlist);
    show_stage(impl, "10.5");
    if (variation)
        run_statistical_local_variation(current_netlist, true);
    equalize_minmax_clock_delays_in_tis_manager(netlist);
    propagate_and_sum_re_delays_to_atom_iterms_and_tis_manager(netlist);
    show_stage(impl, "12.5");
    return true;
}

void TIS_ADVANCED_SPICE_RC_INTERFACE::init_delay_tree_set_timing_and_power_info(std::set<TIS_RE_DELAY_TREE_NODE*>* set)
{
    for (TIS_RE_DELAY_TREE_NODE* tree : *set)
        init_delay_tree_timing_and_power_info(tree);
}

void TIS_ADVANCED_SPICE_RC_INTERFACE::remove_delay_tree_set_timing_and_power_info(
    std::set<TIS_RE_DELAY_TREE_NODE*>* set)
{
    for (TIS_RE_DELAY_TREE_NODE* tree : *set)
        remove_delay_tree_timing_and_power_info(tree);
}

// Overwrites the entries with unset values instead of erasing them. The tree must come from the
// run that filled the store: the assertion fails if a node has no base delay there to update.
void TIS_ADVANCED_SPICE_RC_INTERFACE::remove_delay_tree_timing_and_power_info(TIS_RE_DELAY_TREE_NODE* tree)
{
    if (tree == nullptr)
        TIS_INTERNAL_ERROR("Null child in TIS_RE_DELAY_TREE");
    TIS_MANAGER_IMPL* impl = store();
    const TIS_DELAY_WRAPPER unset;
    const TIS_POWER_INFO_WRAPPER no_power;
    tis_for_each_annotated_node(tree, [&](TIS_RE_DELAY_TREE_NODE* node) {
        bool node_updated = tis_set_node_delay(impl->m_re_delays, node, TIS_BASE_DELAY, unset);
        TIS_ASSERT(node_updated == true);
        if (m_store_power_info)
            impl->m_power_info.insert_power_info(node->get_gid(), node->get_iterm_type(), node->get_physical_port(),
                                                 node->get_iterm_literal_idx(), no_power);
        report_gid_with_x_y_loc(node->get_gid());
        TIS_DELAY_WRAPPER chain;
        // Few nodes carry this adder, so it is looked up first; unsetting it blindly would trip
        // the assertion below on nodes without one. An adder whose rise and fall are both illegal
        // already counts as unset.
        if (tis_get_node_delay(impl->m_re_delays, node, TIS_PAD_TO_CORE_ADDER, chain) &&
            (chain.m_rise_delay != DTM_ILLEGAL_FLOAT_DELAY || chain.m_fall_delay != DTM_ILLEGAL_FLOAT_DELAY))
        {
            node_updated = tis_set_node_delay(impl->m_re_delays, node, TIS_PAD_TO_CORE_ADDER, unset);
            TIS_ASSERT(node_updated == true);
        }
    });
}

// Body information and initial values are put in place before the first simulation. Serial
// annotation is the fallback when the parallel one reports false. An empty set is allowed.
void TIS_ADVANCED_SPICE_RC_INTERFACE::annotate_delay_tree_set(std::set<TIS_RE_DELAY_TREE_NODE*>* set)
{
    set_spice_rc_body_info();
    init_delay_tree_set_timing_and_power_info(set);
    if (!parallel_annotate_delay_tree_set(set))
        serial_annotate_delay_tree_set(set);
}

void TIS_ADVANCED_SPICE_RC_INTERFACE::serial_annotate_delay_tree_set(std::set<TIS_RE_DELAY_TREE_NODE*>* set)
{
    // The circuit, the wave points, the node pool and the loading information are working storage,
    // created once and handed to every tree in turn rather than built anew for each.
    NLSPC_CIRCUIT circuit;
    NLSPC_WAVE_POINT_LIST free_list;
    TIS_RE_DELAY_TREE_TRANSIENT_NODE pool;
    TIS_ADVANCED_LOADING_INFO loading_info;
    for (TIS_RE_DELAY_TREE_NODE* tree : *set)
    {
        if (tree == nullptr)
            TIS_INTERNAL_ERROR("Null child in TIS_RE_DELAY_TREE");
        annotate_delay_tree(tree, &pool, &free_list, &circuit, &loading_info);
    }
}

// The mode arrives as a plain int and is cast back to the enumeration. Reading is refused because
// there is no output through which a state could be returned.
void TIS_ADVANCED_SPICE_RC_INTERFACE::update_cram_bits(std::set<TIS_RE_DELAY_TREE_NODE*>* set, int mode)
{
    if (mode == TIS_ADVANCED_PARASITIC_INFO::TIS_GET)
        TIS_INTERNAL_ERROR("update_cram_bits cannot do GET");
    if (m_parasitic_info == nullptr)
        return;
    for (TIS_RE_DELAY_TREE_NODE* tree : *set)
        m_parasitic_info->set_clr_enabled_bits_on_re_tree_by_tis_tree(
            tree, static_cast<TIS_ADVANCED_PARASITIC_INFO::TIS_GET_SET_CLR_ENUM>(mode));
}
