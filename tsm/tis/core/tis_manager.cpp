// The timing manager: ownership of the store, netlist and parasitic data, the dump, the hop
// count for common clock paths and the TBFF values.
#include "tis_manager.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "cdb_atom_netlist.h"
#include "cdb_chip_db_entry.h"
#include "cdb_pwr_tile_setting_info.h"
#include "cdb_re_netlist.h"
#include "cfg.h"
#include "cut_atom_util.h"
#include "ombrel_internal_error.h"
#include "tis_advanced_parasitic_data.h"
#include "tis_lent_tree.h"
#include "tis_re_delay_tree.h"
#include "tis_re_delay_tree_netlist.h"
#include "tis_util.h"

// Sizes the store for node_count nodes; zero is allowed, a negative count fails the assertion
// before the store is created. The memory segment argument is ignored.
TIS_MANAGER::TIS_MANAGER(short node_count, MEM_SEGMENT*)
    : m_tis_manager_impl(nullptr), m_tis_re_netlist(nullptr), m_parasitic_data(nullptr)
{
    SUITE_ASSERT_TEXT(TIS_MODULE_TAG, node_count >= 0, "size >= 0");
    m_tis_manager_impl = new TIS_MANAGER_IMPL(node_count);
}

TIS_MANAGER::TIS_MANAGER(MEM_SEGMENT*)
    : m_tis_manager_impl(new TIS_MANAGER_IMPL()), m_tis_re_netlist(nullptr), m_parasitic_data(nullptr)
{
}

// Leaves the manager without a store, which is why the destructor and check_read_node_ownership
// test for null.
TIS_MANAGER::TIS_MANAGER() : m_tis_manager_impl(nullptr), m_tis_re_netlist(nullptr), m_parasitic_data(nullptr) {}

// Frees the netlist and the parasitic data while the store still exists. The advanced I/O timing
// data is unloaded through the store, so that has to come before its deletion.
TIS_MANAGER::~TIS_MANAGER()
{
    free_tis_re_delay_tree_netlist();
    free_tis_advanced_parasitic_data();
    if (m_tis_manager_impl != nullptr)
    {
        m_tis_manager_impl->unload_advanced_io_timing_data();
        delete m_tis_manager_impl;
        m_tis_manager_impl = nullptr;
    }
}

// Resetting the pointer makes a repeated call harmless, including the one from the destructor
// after an earlier explicit release.
void TIS_MANAGER::free_tis_re_delay_tree_netlist()
{
    delete m_tis_re_netlist;
    m_tis_re_netlist = nullptr;
}

void TIS_MANAGER::free_tis_advanced_parasitic_data()
{
    // The holder frees its bit set first.
    delete m_parasitic_data;
    m_parasitic_data = nullptr;
}

// Checks that the store's node list can be freed in order without freeing a node twice, and
// empties the list when it cannot. With A above C, the list [A, C] is refused because A takes C
// with it, while [C, A] passes because C is gone from the tree before A's turn. A manager without
// a store answers true.
bool TIS_MANAGER::check_read_node_ownership()
{
    TIS_MANAGER_IMPL* store = m_tis_manager_impl;
    if (store == nullptr)
        return true;
    // The store frees its listed nodes in list order, then the root.  A node freed with its
    // tree before its own turn (it hangs below an earlier listed node), a listed root, or a
    // root that hangs below a listed node would be freed twice; a node that hangs below a
    // later one leaves its tree first and is fine.
    std::unordered_map<const DTM_NODE*, std::size_t> position;
    for (std::size_t i = 0; i < store->m_dtm_nodes.size(); ++i)
        position.emplace(store->m_dtm_nodes[i], i);
    // The least list position of the nodes above each node walked so far (SIZE_MAX: none listed),
    // so that each node is walked once however deep its tree and however many of it are listed.
    // The reader of the model trees refuses cycles, so every walk up ends at a root.
    std::unordered_map<const DTM_NODE*, std::size_t> least_above;
    // Kept outside the lambda so that its storage is reused from one walk to the next.
    std::vector<const DTM_NODE*> path;
    // SIZE_MAX stands for "not listed": it compares above every real position, so the minimums and
    // limit tests below need no special case.
    const auto listed_at = [&position](const DTM_NODE* node) {
        const auto found = position.find(node);
        return found != position.end() ? found->second : SIZE_MAX;
    };
    // Answers whether some node above this one has a list position below the limit. It climbs to a
    // top or to a node with a known result, then fills in the results downwards. The node's own
    // position is not counted, only those of its ancestors.
    auto hangs_below_listed_before = [&](const DTM_NODE* node, std::size_t limit) {
        path.clear();
        std::size_t least = SIZE_MAX;  // over the nodes above the path's last node
        for (const DTM_NODE* at = node;;)
        {
            // A known result covers only the nodes above that one, so its own position is added
            // before the value is passed down to the path.
            if (const auto known = least_above.find(at); known != least_above.end())
            {
                if (path.empty())
                    return known->second < limit;
                least = std::min(listed_at(at), known->second);
                break;
            }
            path.push_back(at);
            at = at->get_parent();
            if (at == nullptr)
                break;  // the path's last node is a top
        }
        // From the top of the path down: each node's least is its parent's position or least.
        for (std::size_t i = path.size(); i-- > 0;)
        {
            // The result is stored before the node's own position is folded in, since that
            // position matters only to the nodes below. For the list [A, C] and the chain A, B, C,
            // A gets SIZE_MAX, then B and C both get 0, and C at position 1 is refused.
            least_above.emplace(path[i], least);
            least = std::min(listed_at(path[i]), least);
        }
        return least_above.find(node)->second < limit;
    };
    const std::size_t all = store->m_dtm_nodes.size();
    const DTM_NODE* root = store->m_dtm_persistent_root_node;
    // The root is freed after the whole list, so any listed ancestor is too early for it; the list
    // size as limit admits every real position.
    bool sound = root == nullptr || (position.count(root) == 0 && !hangs_below_listed_before(root, all));
    // Null entries keep their place in the list but have no parent to ask for.
    for (std::size_t i = 0; sound && i < all; ++i)
        if (store->m_dtm_nodes[i] != nullptr && hangs_below_listed_before(store->m_dtm_nodes[i], i))
            sound = false;
    if (!sound)
    {
        // With an empty list the store has only its root left to free, so no node is freed twice.
        // The index is emptied along with the list, to leave no entries for nodes the list no
        // longer holds.
        store->m_dtm_nodes.clear();
        store->m_dtm_node_index.clear();
    }
    return sound;
}

DTM_NODE* TIS_MANAGER::get_dtm_node(unsigned atom_id) const
{
    return impl()->get_dtm_node(atom_id);
}

CDB_UNATENESS_ENUM TIS_MANAGER::get_unateness(CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE from,
                                              DB_OUTPUT_PORT_TYPE to) const
{
    return cut_get_unateness(atom, from, to);
}

CDB_UNATENESS_ENUM TIS_MANAGER::get_unateness(CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE from,
                                              DB_BURIED_PORT_TYPE to) const
{
    return cut_get_unateness(atom, from, to);
}

CDB_UNATENESS_ENUM TIS_MANAGER::get_unateness(CDB_ATOM_NODE* atom, DB_BURIED_PORT_TYPE from,
                                              DB_OUTPUT_PORT_TYPE to) const
{
    return cut_get_unateness(atom, from, to);
}

CDB_UNATENESS_ENUM TIS_MANAGER::get_unateness(CDB_ATOM_NODE* atom, DB_BURIED_PORT_TYPE from,
                                              DB_BURIED_PORT_TYPE to) const
{
    return cut_get_unateness(atom, from, to);
}

// Writes the store's sections in a fixed order and, if a netlist is given, one line per atom with
// its number and hierarchical name. Without a netlist the dump ends after the power section.
void TIS_MANAGER::dump_manager(std::ostream& out, CDB_ATOM_NETLIST* netlist, short indent) const
{
    const int n = impl()->dump_dtm_nodes(out, indent);
    impl()->dump_device(out);
    out << "\n\n\n\nClock Uncertainies:\n";
    impl()->dump_clock_uncertainties(out);
    out << "\n\n\n\nATOM_ITERM Delays:\n";
    impl()->dump_iterm_delays(out);
    out << "\n\n\n\nATOM_ITERM Transitions:\n";
    impl()->dump_input_transition_times(out);
    out << "\n\n\n\nRE Delays:\n";
    impl()->dump_re_delays(out);
    out << "\n\n\n\nPower info:\n";
    impl()->dump_power_info(out);
    if (netlist == nullptr)
        return;
    out << "\n\n\nDumping atom netlist....\n";
    for (CDB_ATOM_NODE_ITERATOR it = netlist->begin_node_list(1); it != netlist->end_node_list(); ++it)
    {
        CDB_ATOM_NODE* atom = *it;
        SUITE_ASSERT_TEXT(TIS_MODULE_TAG, atom != nullptr, "(*atom_iter) != 0");
        // The number follows what the node dump returned: the store's tree index if that was
        // positive, otherwise the atom's own short index.
        const int number = n > 0 ? impl()->get_tree_index_from_tis_director(static_cast<unsigned>(atom->get_id()))
                                 : static_cast<int>(atom->get_short_index());
        out << "\t" << number << "\t" << atom->get_instance_name().get_hierarchy_path() << "\n";
    }
}

namespace
{
// Settings of the hop count, shared by all managers of the process because they live in one
// function-local static.
struct TIS_HOP_SWITCHES
{
    int num_hops;
    bool enhanced;
    bool complete;
};

// Read at the first call; the hop default depends on the family of the atom seen then.
const TIS_HOP_SWITCHES& tis_hop_switches(const CDB_ATOM_NODE* atom)
{
    static TIS_HOP_SWITCHES switches;
    static std::once_flag once;
    // call_once lets several threads ask first at the same time. Without an atom the family is -1,
    // which is outside the group and gives the default of 3; families in the group get 8.
    std::call_once(once, [atom] {
        const int family = atom != nullptr ? static_cast<int>(atom->get_device_family()) : -1;
        const bool group_c = family == 8 || family == 9 || family == 12 || family == 18 || family == 51;
        switches.num_hops = cfg_get_int_value("TIS_NUM_INTERMEDIATE_RE_HOPS", group_c ? 8 : 3);
        switches.enhanced = cfg_is_on("TIS_ENABLE_ENHANCED_RE_CCPP_FOR_GGX_AND_MARBECK", true);
        switches.complete = cfg_is_on("tis_enable_complete_ccpp_for_all_local_clk_in_signoff", false);
    });
    return switches;
}

// The atom kinds that the hop count names by role.
bool tis_is_second_destination_kind(const CDB_ATOM_NODE* atom) { return atom->is_io_clock_divider(); }
bool tis_is_third_destination_kind(const CDB_ATOM_NODE* atom) { return atom->is_ff(); }
bool tis_is_fourth_destination_kind(const CDB_ATOM_NODE* atom) { return atom->is_pll(); }
bool tis_is_fifth_destination_kind(const CDB_ATOM_NODE* atom) { return atom->is_fractional_pll(); }
bool tis_is_second_source_kind(const CDB_ATOM_NODE* atom) { return atom->is_clkselect(); }
// The routing node test: an element whose literal index is used stops the walk.
bool tis_re_node_ends_walk(const CDB_RE_NODE* node) { return node->declares_literals(); }
}  // namespace

// Counts from the input term back towards its driver, starting at 1 and adding one for each
// routing node that does not end the walk. If the term's node A is fed by B, and B by C, which
// ends the walk, the result is 3. A term without a routing node gives 1.
int TIS_MANAGER::count_re_hops_back(const CDB_ATOM_ITERM* iterm) const
{
    int count = 1;
    const CDB_RE_OBJECT* re = iterm->get_equivalent_re_iterm();
    if (re == nullptr || re->get_re_node() == nullptr)
        return count;
    const CDB_RE_NODE* node = re->get_re_node();
    std::unordered_set<const CDB_RE_NODE*> seen;
    while (!tis_re_node_ends_walk(node))
    {
        // Routing that loops back would never end the walk; the second visit to a node returns the
        // count reached so far.
        if (!seen.insert(node).second)
            return count;
        ++count;
        const CDB_RE_OBJECT* input = node->get_single_iterm();
        const CDB_RE_OBJECT* driver = input != nullptr ? input->get_source() : nullptr;
        // A node with no single input, or whose source has no routing node, is the last one; it
        // has already been counted.
        if (driver == nullptr || driver->get_re_node() == nullptr)
            return count;
        node = driver->get_re_node();
    }
    return count;
}

// Decides by the kinds of the two atoms and the port whether the answer is the configured number,
// a walk back from the input term, or 0. The order of the tests matters: the clock buffer case
// comes first and ignores the destination, and the direct destination cases skip the family test
// that the enhanced cases must pass. Either term may be null.
int TIS_MANAGER::get_num_intermediate_re_hops(CDB_ATOM_OTERM* oterm, CDB_ATOM_ITERM* iterm, bool) const
{
    CDB_ATOM_NODE* source = oterm != nullptr ? oterm->get_my_node() : nullptr;
    CDB_ATOM_NODE* destination = iterm != nullptr ? iterm->get_my_node() : nullptr;
    const TIS_HOP_SWITCHES& sw = tis_hop_switches(source != nullptr ? source : destination);

    if (source != nullptr && source->is_clkbuf() && static_cast<int>(oterm->get_port_type()) == 22)
        return sw.num_hops;
    // With no destination atom to judge by, only a clock select source under the enhanced switch
    // can still lead to a count.
    if (destination == nullptr || iterm == nullptr)
    {
        if (!sw.enhanced || source == nullptr || !tis_is_second_source_kind(source))
            return 0;
    }
    else
    {
        const int port = static_cast<int>(iterm->get_port_type());
        // These destinations are walked for every family and even with the enhanced switch off.
        // Flip-flops and PLLs join them only when the complete switch is on.
        if ((destination->is_io_reg() && port == 7) || (tis_is_second_destination_kind(destination) && port == 3202) ||
            (sw.complete && ((tis_is_third_destination_kind(destination) && port == 7) ||
                             ((tis_is_fourth_destination_kind(destination) ||
                               tis_is_fifth_destination_kind(destination)) &&
                              (port == 35 || port == 36)))))
            return count_re_hops_back(iterm);
        if (!sw.enhanced)
            return 0;
        const bool ddio = destination->is_ddio_in() || destination->is_ddio_out() || destination->is_ddio_oe();
        // The enhanced switch adds two cases: any destination driven by a clock select, and DDIO
        // atoms entered at port 7 or 583.
        if (!((source != nullptr && tis_is_second_source_kind(source)) || (ddio && (port == 7 || port == 583))))
            return 0;
    }
    // The source's family is preferred. One of the two atoms is present here, because the branch
    // without a destination returns unless it has a source.
    const CDB_ATOM_NODE* any = source != nullptr ? source : destination;
    const int family = static_cast<int>(any->get_device_family());
    const bool listed = family == 7 || family == 8 || family == 9 || family == 12 || family == 18 || family == 45 ||
                        family == 51 || family == 54;
    if (!listed)
        return 0;
    // The walk needs an input term; without one the count stays at its start.
    return iterm != nullptr ? count_re_hops_back(iterm) : 1;
}

// Finds the timing-model node that both TBFF getters read. The tile setting alone selects it: -1
// looks up the plain node, 0 and 1 look it up together with node 161 or 162. The pulse width
// setting is only checked here; the getters use it later to pick the value inside the node.
DTM_NODE* TIS_MANAGER::get_tbff_node(TDC_PULSE_WIDTH_ENUM pulse_width_setting,
                                     CDB_PWR_TILE_SETTING_ENUM tile_setting) const
{
    SUITE_ASSERT_TEXT(TIS_MODULE_TAG, pulse_width_setting != TDC_PULSE_WIDTH_INVALID, "pulse_width_setting != TDC_PULSE_WIDTH_INVALID");
    DTM_NODE* timing_node = nullptr;
    const DTM_NODE_ENUM tbff = static_cast<DTM_NODE_ENUM>(97);
    switch (static_cast<int>(tile_setting))
    {
    case -1:
        timing_node = impl()->get_dtm_node_by_enum(tbff);
        break;
    case 0:
        timing_node = impl()->get_dtm_node_by_enum(static_cast<DTM_NODE_ENUM>(161), tbff);
        break;
    case 1:
        timing_node = impl()->get_dtm_node_by_enum(static_cast<DTM_NODE_ENUM>(162), tbff);
        break;
    default:
        TIS_INTERNAL_ERROR("Unexpected tile setting");
    }
    SUITE_ASSERT_TEXT(TIS_MODULE_TAG, timing_node != nullptr, "timing_node != 0");
    return timing_node;
}

// Returns the stored pulse width for the setting, raised by a fixed amount if the store asks for
// adjusted TBFF values. A caller must be ready for DTM_ILLEGAL_DELAY, the answer for a store whose
// lent tree was deleted.
int TIS_MANAGER::get_tbff_pulse_width(TDC_PULSE_WIDTH_ENUM pulse_width_setting,
                                      CDB_PWR_TILE_SETTING_ENUM tile_setting) const
{
    // Has to come before the node lookup, which would read the deleted tree.
    if (tis_refuses_released_tree(impl()))
        return DTM_ILLEGAL_DELAY;
    DTM_NODE* node = get_tbff_node(pulse_width_setting, tile_setting);
    int tpw = node->get_node_delay(static_cast<DTM_ENUM>(9), static_cast<DTM_NODE_ENUM>(pulse_width_setting));
    // Tested before the adjustment, because an illegal value with 200 or 250 added would no longer
    // be recognised.
    SUITE_ASSERT_TEXT(TIS_MODULE_TAG, tpw != DTM_ILLEGAL_DELAY, "tpw != DTM_ILLEGAL_DELAY");
    if (impl()->get_adjust_tbff())
    {
        // A stored 300 becomes 500 for setting 1 and 550 for setting 2; other settings keep the
        // stored value.
        if (pulse_width_setting == 1)
            tpw += 200;
        else if (pulse_width_setting == 2)
            tpw += 250;
    }
    return tpw;
}

// Works like get_tbff_pulse_width on the same node but reads entry 1069 instead of 9. The refusal
// of a deleted tree gives DTM_ILLEGAL_DELAY here too.
int TIS_MANAGER::get_tbff_max_borrowing_window(TDC_PULSE_WIDTH_ENUM pulse_width_setting,
                                               CDB_PWR_TILE_SETTING_ENUM tile_setting) const
{
    if (tis_refuses_released_tree(impl()))
        return DTM_ILLEGAL_DELAY;
    DTM_NODE* node = get_tbff_node(pulse_width_setting, tile_setting);
    int borrowing_window =
        node->get_node_delay(static_cast<DTM_ENUM>(1069), static_cast<DTM_NODE_ENUM>(pulse_width_setting));
    // Zero is a valid window, a negative one is not; the test applies to the stored value, before
    // an increase could lift it above zero.
    SUITE_ASSERT_TEXT(TIS_MODULE_TAG, borrowing_window >= 0, "borrowing_window >= 0");
    if (impl()->get_adjust_tbff())
    {
        // The amounts equal those added to the pulse width, so width and window grow together for
        // a given setting; a change to one belongs in the other as well.
        if (pulse_width_setting == 1)
            borrowing_window += 200;
        else if (pulse_width_setting == 2)
            borrowing_window += 250;
    }
    return borrowing_window;
}
