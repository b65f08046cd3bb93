/*
 * Computes the routing delays of a netlist of delay trees and leaves them in a timing store. Each
 * run first asks whether the simulator, the timing-model trees or the netlist itself rule it out,
 * then marks the store, prepares an entry per annotated node, simulates the trees in parallel or
 * serially, and last propagates the sums. The store, the parasitic data and the simulator are
 * shared by these steps, so their order matters. The constructor loads the die parts and creates
 * what the caller did not supply; release gives back just that.
 */
#include "tis_advanced_spice_rc_interface.h"

#include <cstdint>
#include <map>

#include "cfg.h"
#include "cdb_chip_db_entry.h"
#include "dev_device.h"
#include "dev_part_manager.h"
#include "dmgr_utility.h"
#include "dtm.h"
#include "dygr.h"
#include "gen.h"
#include "nlspc.h"
#include "ombrel_internal_error.h"
#include "tis_advanced_parasitic_data.h"
#include "tis_advanced_spice_rc_body.h"
#include "tis_advanced_spice_rc_export.h"
#include "qtl.h"
#include "tis_common.h"
#include "tis_dump_file.h"
#include "tis_delay_engine_common.h"
#include "tis_lent_tree.h"
#include "tis_manager.h"
#include "tis_manager_impl.h"
#include "tis_msg.h"
#include "tis_re_delay_tree.h"
#include "tis_re_delay_tree_netlist.h"
#include "tis_re_delay_tree_transient_node.h"

namespace
{
// These numbers are the part arguments of is_data_loaded, load_data and unload_data. Each part has
// its own m_loaded_die_part flag, named after its number.
constexpr int DIE_PART_LOCATIONS_PLACEMENT = 4;
constexpr int DIE_PART_ROUTING = 2;
constexpr int DIE_PART_ROUTING_TIMING = 8;
constexpr DEV_FAMILY_TRAIT_ENUM PARASITIC_FAMILY_TRAIT = static_cast<DEV_FAMILY_TRAIT_ENUM>(218);
constexpr DEV_BASIC_INFO_BOOL_DATA_ENUM SKIP_PARASITICS_DATUM = static_cast<DEV_BASIC_INFO_BOOL_DATA_ENUM>(152);

// Writes device_out even when the result is null, because the constructor still reads the device's
// basic information when there is no die. A missing device, die information or routing die
// information gives null.
DYGR_DIE_INFO* current_die(DEV_DEVICE** device_out)
{
    DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    *device_out = device;
    if (device == nullptr || device->get_die_info() == nullptr)
        return nullptr;
    return device->get_die_info()->get_dygr_die_info();
}

// Loads a die part unless it is loaded; true when this call loaded it.
bool load_die_part(DYGR_DIE_INFO* die, int part)
{
    // False for a part that was already loaded keeps release from unloading data that somebody
    // else brought in. A null die also gives false, so the constructor needs no check of its own.
    if (die == nullptr || die->is_data_loaded(part))
        return false;
    return die->load_data(part, "");
}

// Every run reads the store's timing-model tree and the routing physics of the engine's family
// information managers (its own and its simulator's), which read the tree of the model they were
// made for: one error when any of them is gone.
bool refuses_released_trees(const TIS_MANAGER_IMPL* store, const TIS_FAMILY_INFO_MANAGER* own,
                            const TIS_FAMILY_INFO_MANAGER* body)
{
    // The chain stops at the first refusal, so the later managers are not asked. Null managers are
    // passed over, and the simulator's manager is skipped when it is the engine's own, which has
    // just answered.
    return tis_refuses_released_tree(store) || (own != nullptr && own->refuses_released_tree(store)) ||
           (body != nullptr && body != own && body->refuses_released_tree(store));
}

}  // namespace

// --- Construction ------------------------------------------------------------------------------

TIS_ADVANCED_SPICE_RC_INTERFACE::TIS_ADVANCED_SPICE_RC_INTERFACE(
    DEV_FAMILY_ENUM family, bool parasitic_data, CDB_CHIP_DB_ENTRY* chip, TIS_ADVANCED_PARASITIC_DATA* parasitics,
    dat_timing_models model, TIS_MANAGER* manager, bool show_progress, CMP_FACADE* facade, bool collect_parasitics,
    bool skip_parasitics, TIS_FAMILY_INFO_MANAGER* info_manager)
    : m_timing_model(model),
      m_spice_rc(nullptr),
      m_tis_manager(nullptr),
      m_owns_tis_manager(false),
      m_parasitic_info(nullptr),
      m_advanced_parasitic_data(nullptr),
      m_owns_parasitic_data(false),
      m_store_power_info(false),
      m_die_info(nullptr),
      m_loaded_die_part_8(false),
      m_loaded_die_part_2(false),
      m_loaded_die_part_4(false),
      m_show_progress(show_progress),
      m_facade(facade),
      m_max_num_threads(0),
      m_family_info_manager(nullptr),
      m_parallel_mode(2),
      m_num_pdat_iterations(1),
      m_mutex(thr_mutex_create()),
      m_dump_mcf_missing_node(false),
      m_parasitic_family_trait(false)
{
    // A constructor that throws gets no destructor call, so the catch block has to release what
    // was acquired. The initialisers above set every owned pointer to null and every flag to false
    // first, which lets release run from whatever point the failure came.
    try
    {
        DEV_DEVICE* device = nullptr;
        m_die_info = current_die(&device);
        const int family_number = static_cast<int>(family);
        // The trait is looked up only for family numbers 1 to 61. For 0 or 62 the range test fails
        // first and the trait counts as absent.
        m_parasitic_family_trait = family_number >= 1 && family_number <= 61 &&
                                   DEV_FAMILY_MANAGER::test_trait_of(family, PARASITIC_FAMILY_TRAIT);

        // A caller's request to skip wins. The device's own datum is read only when the caller did
        // not ask and the datum is valid for this device; otherwise parasitics are not skipped.
        bool skip = skip_parasitics;
        if (!skip && device != nullptr && device->get_basic_info() != nullptr &&
            device->get_basic_info()->is_valid_bool_enum(SKIP_PARASITICS_DATUM))
            skip = device->get_basic_info()->get_bool_data(SKIP_PARASITICS_DATUM);

        // Each result records whether this object has to unload the part again.
        m_loaded_die_part_4 = load_die_part(m_die_info, DIE_PART_LOCATIONS_PLACEMENT);
        m_loaded_die_part_2 = load_die_part(m_die_info, DIE_PART_ROUTING);
        m_loaded_die_part_8 = load_die_part(m_die_info, DIE_PART_ROUTING_TIMING);

        // When this is not entered, both parasitic pointers stay null: the simulator below is
        // given no parasitic data and collect_parasitic_information returns early.
        if (collect_parasitics && !skip)
        {
            // Data from the caller is borrowed, and m_owns_parasitic_data stays false so that
            // release leaves it alone.
            if (parasitics != nullptr)
                m_advanced_parasitic_data = parasitics;
            else
            {
                m_advanced_parasitic_data =
                    new TIS_ADVANCED_PARASITIC_DATA(true, parasitic_data, m_parasitic_family_trait);
                m_owns_parasitic_data = true;
            }
            m_parasitic_info = new TIS_ADVANCED_PARASITIC_INFO(m_advanced_parasitic_data, m_parasitic_family_trait);
        }

        // Has to come before the simulator is built, which takes the thread count. The count
        // starts at 0, so the assertion catches options that left it unset.
        load_parallel_options();
        TIS_ASSERT(m_max_num_threads > 0);

        m_spice_rc = new TIS_ADVANCED_SPICE_RC(family, m_max_num_threads, chip, m_advanced_parasitic_data, model, true,
                                               info_manager);
        // A manager passed in is borrowed. Otherwise a private one is made and bound to the root
        // node of the chosen timing model, and release deletes it.
        if (manager != nullptr)
            m_tis_manager = manager;
        else
        {
            m_tis_manager = new TIS_MANAGER(static_cast<MEM_SEGMENT*>(nullptr));
            m_tis_manager->get_tis_manager_impl()->set_dat_run(DMGR_UTILITY::retrieve_dtm_root_node_for_model(model));
            m_owns_tis_manager = true;
        }
        m_store_power_info = false;
        // Taken from the simulator and never deleted here, so m_spice_rc has to be built first.
        m_family_info_manager = m_spice_rc->get_info_manager();

        // Mode 1 when the switch is on, mode 2 when it is off or not set.
        m_parallel_mode = cfg_is_on("tis_do_parallel_post_fit_re_annotation_by_factoring", false) ? 1 : 2;
        m_num_pdat_iterations = cfg_get_int_value("tis_num_re_pdat_iterations", 1);
        if (m_num_pdat_iterations < 1)
        {
            // No pass would annotate nothing and still report success.
            MSG_W* warning = tis_create_ignored_switch_value_msg("tis_num_re_pdat_iterations", m_num_pdat_iterations);
            warning->post();
            delete warning;
            // Replaced only after the message was built, so the warning still shows the configured
            // value, such as 0 or -3.
            m_num_pdat_iterations = 1;
        }
        m_dump_mcf_missing_node = cfg_is_on("tis_dump_mcf_missing_node", false);
    }
    catch (...)
    {
        release();
        throw;
    }
}

TIS_ADVANCED_SPICE_RC_INTERFACE::~TIS_ADVANCED_SPICE_RC_INTERFACE()
{
    release();
}

// Shared by the destructor and the constructor's catch block. Each pointer is nulled and each flag
// reset once handled, so a repeated call finds nothing left to delete or unload.
void TIS_ADVANCED_SPICE_RC_INTERFACE::release()
{
    // The simulator and the parasitic information were both given the parasitic data, so they are
    // deleted before it.
    delete m_spice_rc;
    m_spice_rc = nullptr;
    delete m_parasitic_info;
    m_parasitic_info = nullptr;
    // Only a manager made by the constructor is deleted; the pointer is cleared in both cases.
    if (m_owns_tis_manager)
        delete m_tis_manager;
    m_tis_manager = nullptr;
    if (m_owns_parasitic_data)
        delete m_advanced_parasitic_data;
    m_advanced_parasitic_data = nullptr;
    // Only what this interface loaded: another user may hold any other part.
    if (m_die_info != nullptr)
    {
        // Unloads in the reverse of the loading order: 8, 2, 4 after 4, 2, 8.
        if (m_loaded_die_part_8)
            m_die_info->unload_data(DIE_PART_ROUTING_TIMING);
        if (m_loaded_die_part_2)
            m_die_info->unload_data(DIE_PART_ROUTING);
        if (m_loaded_die_part_4)
            m_die_info->unload_data(DIE_PART_LOCATIONS_PLACEMENT);
    }
    m_loaded_die_part_8 = m_loaded_die_part_2 = m_loaded_die_part_4 = false;
    tis_destroy_mutex(&m_mutex);
}

// Asserts on the manager and on its implementation, so the callers in this class use the result
// without a null check.
TIS_MANAGER_IMPL* TIS_ADVANCED_SPICE_RC_INTERFACE::store() const
{
    TIS_ASSERT(m_tis_manager != 0);
    TIS_MANAGER_IMPL* impl = m_tis_manager->get_tis_manager_impl();
    TIS_ASSERT(impl != 0);
    return impl;
}

float TIS_ADVANCED_SPICE_RC_INTERFACE::model_based_max(float a, float b) const
{
    // For the fast model the result is the smaller value, for every other model the larger: 3.0
    // and 5.0 give 3.0 with the fast model and 5.0 otherwise. Equal values give a.
    if (m_timing_model == DAT_TIMING_MODEL_FAST)
        return b < a ? b : a;
    return b > a ? b : a;
}

// --- Entry points --------------------------------------------------------------------------------

bool TIS_ADVANCED_SPICE_RC_INTERFACE::refuses_trees(const TIS_RE_DELAY_TREE_NETLIST* trees) const
{
    // A null netlist is an internal error, not a refusal, so it does not end in a false answer.
    if (trees == nullptr)
        TIS_INTERNAL_ERROR("TIS RE Netlist cannot be NULL");
    if (refuses_released_trees(store(), m_family_info_manager, m_spice_rc->get_info_manager()))
        return true;
    // One refused net is enough to refuse the whole run, however many other nets were built.
    if (trees->get_num_refused_nets() == 0)
        return false;
    // The build posted an error for each refused net; no delay of the design is computed.
    tis_debug_printf("%d nets of the delay tree netlist were refused: no routing delay is computed",
                     trees->get_num_refused_nets());
    return true;
}

// The fullest of the three runs: only this one collects parasitic bits, handles pad-to-core delay
// chains, runs the local variation and equalises clock delays. False means the run was refused
// before the store was marked or any tree annotated.
bool TIS_ADVANCED_SPICE_RC_INTERFACE::start_compute_delay_on_netlist(TIS_RE_DELAY_TREE_NETLIST* trees,
                                                                     CDB_ATOM_NETLIST* netlist, bool serial)
{
    if (m_spice_rc->refuses("start_compute_delay_on_netlist") || refuses_trees(trees))
        return false;
    store()->note_computed();
    // The store is handed a pointer to the caller's netlist. A caller whose netlist ends earlier
    // than the store has to note null afterwards, as start_compute_delay_on_cdb_netlist does.
    store()->note_routing_trees(trees);
    const bool variation = trees->support_statistical_local_variation();
    // Comes before the annotation because the simulator works with the same parasitic data object
    // that this step fills through m_parasitic_info.
    collect_parasitic_information(trees);
    annotate_delay_tree_netlist(trees, serial);
    update_iterm_delay_for_pad_to_core_delay_chain_by_cdb_netlist(netlist);
    if (variation)
        run_statistical_local_variation(trees, false);
    equalize_minmax_clock_delays_in_tis_manager(netlist);
    // Runs last, after the chain, variation and clock steps, so that it starts from their results.
    propagate_and_sum_re_delays_to_atom_iterms_and_tis_manager(netlist);
    return true;
}

// Needs no atom netlist: it annotates the trees and propagates along them into the store alone.
bool TIS_ADVANCED_SPICE_RC_INTERFACE::start_compute_delay_on_netlist(TIS_RE_DELAY_TREE_NETLIST* trees, bool serial)
{
    if (m_spice_rc->refuses("start_compute_delay_on_netlist") || refuses_trees(trees))
        return false;
    store()->note_computed();
    store()->note_routing_trees(trees);
    annotate_delay_tree_netlist(trees, serial);
    propagate_and_sum_re_delays_to_tis_manager(trees);
    return true;
}

// The list limits only the propagation at the end; the annotation still covers every tree of the
// netlist.
bool TIS_ADVANCED_SPICE_RC_INTERFACE::start_compute_delay_on_netlist(TIS_RE_DELAY_TREE_NETLIST* trees,
                                                                     std::vector<CDB_ATOM_OTERM*>& oterms,
                                                                     bool serial)
{
    if (m_spice_rc->refuses("start_compute_delay_on_netlist") || refuses_trees(trees))
        return false;
    store()->note_computed();
    store()->note_routing_trees(trees);
    annotate_delay_tree_netlist(trees, serial);
    propagate_and_sum_re_delays_to_atom_iterms_and_tis_manager(oterms);
    return true;
}

// Builds a temporary tree netlist from the atom netlist and passes it to the full run. The result
// is that run's answer, so a refused net also gives false here.
bool TIS_ADVANCED_SPICE_RC_INTERFACE::start_compute_delay_on_cdb_netlist(CDB_ATOM_NETLIST* netlist, bool variation,
                                                                         bool serial)
{
    // Checked before the trees are built, since the build uses the family information manager. The
    // inner call checks again and also looks at the refused nets, which are known only after the
    // build.
    if (m_spice_rc->refuses("start_compute_delay_on_cdb_netlist") ||
        refuses_released_trees(store(), m_family_info_manager, m_spice_rc->get_info_manager()))
        return false;
    TIS_RE_DELAY_TREE_NETLIST trees(netlist, m_family_info_manager, variation, nullptr);
    const bool computed = start_compute_delay_on_netlist(&trees, netlist, serial);
    // A refused run returned before it noted the trees, so there is a pointer to clear only after
    // a computed one.
    if (computed)
        store()->note_routing_trees(nullptr);  // gone with this call
    return computed;
}

void TIS_ADVANCED_SPICE_RC_INTERFACE::collect_parasitic_information(TIS_RE_DELAY_TREE_NETLIST* trees)
{
    // Tested before the parasitic information, so a null netlist is an error even when there is
    // nothing to collect.
    if (trees == nullptr)
        TIS_INTERNAL_ERROR("TIS RE Netlist cannot be NULL");
    // Without parasitic information there are no bits to collect.
    if (m_parasitic_info == nullptr)
        return;
    tis_debug_printf("Begin to scan used routing for parasitic loading due to enabled CRAM bits by using TIS netlist.");
    for (int i = 0; i < trees->get_num_trees(); ++i)
    {
        TIS_RE_DELAY_TREE_NODE* i_tis_re_node = trees->get_tree(i);
        TIS_ASSERT(i_tis_re_node != 0);
        // Walks each tree from its root with the TIS_SET action, so the bits of all the trees
        // gather in one shared parasitic data object before the first simulation.
        m_parasitic_info->set_clr_enabled_bits_on_re_tree_by_tis_tree(i_tis_re_node,
                                                                     TIS_ADVANCED_PARASITIC_INFO::TIS_SET);
    }
    tis_debug_printf("Finished scanning used routing for parasitic loading due to enabled CRAM bits by using TIS "
                     "netlist.");
}

// Empties the per-iterm delays and the routing delays; stored power information stays.
void TIS_ADVANCED_SPICE_RC_INTERFACE::clear_tis_manager_delays()
{
    TIS_MANAGER_IMPL* impl = store();
    impl->m_iterm_delays.clear();
    tis_debug_printf("TIS_MANAGER deleting all stored RE delays from last DAT run");
    impl->m_re_delays.clear();
}

void TIS_ADVANCED_SPICE_RC_INTERFACE::set_load_dumping_info(bool dump, std::ostream* stream)
{
    m_spice_rc->set_load_dumping_info(dump, stream);
}

void TIS_ADVANCED_SPICE_RC_INTERFACE::unload_nlspc_engine()
{
    m_spice_rc->unload_nlspc_engine();
}

double TIS_ADVANCED_SPICE_RC_INTERFACE::get_c2p_p2c_delay(unsigned gid_a, unsigned gid_b)
{
    return m_spice_rc->get_c2p_p2c_delay(gid_a, gid_b);
}

// --- Annotation ----------------------------------------------------------------------------------

void TIS_ADVANCED_SPICE_RC_INTERFACE::set_concurrent_simulations(bool allowed)
{
    // The setting belongs to the engine fetched for the timing model and outlives this call. The
    // serial paths therefore switch it off explicitly instead of counting on an earlier state.
    NLSPC_ENGINE* engine = NLSPC_ENGINE::get_nlspc_engine(m_timing_model);
    if (allowed)
        engine->allow_concurrent_simulations();
    else
        engine->disallow_concurrent_simulations();
}

void TIS_ADVANCED_SPICE_RC_INTERFACE::annotate_delay_tree_netlist(TIS_RE_DELAY_TREE_NETLIST* trees, bool serial)
{
    GEN_PROFILER profiler("TIS", "TIS Annotate Delay Tree", 0x7FFFFEFF, "DAT - Routing");
    if (trees == nullptr)
        TIS_INTERNAL_ERROR("TIS RE Netlist cannot be NULL");
    if (m_spice_rc->get_body()->get_engine() == nullptr)
        TIS_INTERNAL_ERROR("TIS RE Netlist cannot be NULL");
    // Checked before any store entry is made, so a missing facade does not stop the run halfway
    // through the trees.
    if (m_show_progress && m_facade == nullptr)
        TIS_INTERNAL_ERROR("FACADE cannot be null to show progress");

    set_spice_rc_body_info();
    // The expected counts go in before the entries they announce, and the entries exist before the
    // first simulation. Swapping the resize and the initialisation would make the counts come too
    // late to help.
    resize_delay_tree_info(trees);
    init_delay_tree_netlist_timing_and_power_info(trees);

    // Concurrent simulations are disallowed first because every tree runs on the calling thread.
    if (serial)
    {
        set_concurrent_simulations(false);
        serial_annotate_delay_tree_netlist(trees);
        return;
    }
    // With a single thread the engine's setting is left as it stands.
    if (m_max_num_threads > 1)
        set_concurrent_simulations(true);
    // False from the parallel pass sends the whole netlist through the serial one, after
    // concurrent simulations are switched off again.
    if (!parallel_annotate_delay_tree_netlist(trees))
    {
        set_concurrent_simulations(false);
        serial_annotate_delay_tree_netlist(trees);
    }
}

void TIS_ADVANCED_SPICE_RC_INTERFACE::annotate_delay_tree(TIS_RE_DELAY_TREE_NODE* tree,
                                                          TIS_RE_DELAY_TREE_TRANSIENT_NODE* pool,
                                                          NLSPC_WAVE_POINT_LIST* free_list, NLSPC_CIRCUIT* circuit,
                                                          TIS_ADVANCED_LOADING_INFO* loading_info)
{
    m_spice_rc->annotate_delay_tree(tree, pool, free_list, circuit, loading_info);
}

void TIS_ADVANCED_SPICE_RC_INTERFACE::set_spice_rc_body_info()
{
    // The minimum scaling factors follow the body's rule: a missing or negative routing factor
    // is 1 (the illegal float as a factor would turn every minimum negative), a missing or
    // negative clock factor is the routing factor.
    m_spice_rc->set_body_info(store(), 1.0f, 1.0f, 1.0f, m_store_power_info);
    m_spice_rc->get_body()->retrieve_min_scaling_factor();
}

void TIS_ADVANCED_SPICE_RC_INTERFACE::resize_delay_tree_info(TIS_RE_DELAY_TREE_NETLIST* trees)
{
    // Non-root nodes per (physical port, adder 0).
    std::map<unsigned short, unsigned> counts;
    // Counts over all trees first, because each port's total has to be known before it is
    // announced to the store.
    for (int i = 0; i < trees->get_num_trees(); ++i)
    {
        TIS_RE_DELAY_TREE_NODE* i_tis_re_node = trees->get_tree(i);
        TIS_ASSERT(i_tis_re_node != 0);
        tis_for_each_annotated_node(i_tis_re_node,
                                [&](TIS_RE_DELAY_TREE_NODE* node) { ++counts[node->get_physical_port()]; });
    }
    TIS_MANAGER_IMPL* impl = store();
    for (const auto& [port, count] : counts)
    {
        // Three annotated nodes on port 7 and two on port 9, in whichever trees, announce 3
        // entries for port 7 and 2 for port 9. A port without nodes gets no call.
        impl->m_re_delays.set_expected_num_entries(port, TIS_BASE_DELAY, count);
        if (m_store_power_info)
            impl->m_power_info.set_expected_num_entries(port, count);
    }
}

void TIS_ADVANCED_SPICE_RC_INTERFACE::init_delay_tree_netlist_timing_and_power_info(TIS_RE_DELAY_TREE_NETLIST* trees)
{
    for (int i = 0; i < trees->get_num_trees(); ++i)
        init_delay_tree_timing_and_power_info(trees->get_tree(i));
}

// Writes a default-constructed delay for every annotated node, so each one has a base entry before
// the simulation and a delay left from an earlier run does not remain under it.
void TIS_ADVANCED_SPICE_RC_INTERFACE::init_delay_tree_timing_and_power_info(TIS_RE_DELAY_TREE_NODE* tree)
{
    TIS_ASSERT(tree != 0);
    TIS_MANAGER_IMPL* impl = store();
    const TIS_DELAY_WRAPPER unset;
    const TIS_POWER_INFO_WRAPPER no_power;
    tis_for_each_annotated_node(tree, [&](TIS_RE_DELAY_TREE_NODE* node) {
        tis_set_node_delay(impl->m_re_delays, node, TIS_BASE_DELAY, unset);
        // The power entry uses the node's gid, iterm type, physical port and literal index as its
        // key, and is made only when power is stored.
        if (m_store_power_info)
            impl->m_power_info.insert_power_info(node->get_gid(), node->get_iterm_type(), node->get_physical_port(),
                                                 node->get_iterm_literal_idx(), no_power);
        // Placed in this walk so that the optional location report sees each annotated node during
        // the preparation, before the simulations.
        report_gid_with_x_y_loc(node->get_gid());
    });
}

void TIS_ADVANCED_SPICE_RC_INTERFACE::serial_annotate_delay_tree_netlist(TIS_RE_DELAY_TREE_NETLIST* trees)
{
    serial_annotate_re_netlist(trees);
}

void TIS_ADVANCED_SPICE_RC_INTERFACE::serial_annotate_re_netlist(TIS_RE_DELAY_TREE_NETLIST* trees)
{
    if (trees == nullptr)
        TIS_INTERNAL_ERROR("TIS RE Netlist cannot be NULL");
    // Repeated from annotate_delay_tree_netlist because this method can also be reached without
    // it.
    if (m_show_progress && m_facade == nullptr)
        TIS_INTERNAL_ERROR("FACADE cannot be null to show progress");
    // One set of working objects serves all the trees in turn. They are handed to the simulator by
    // pointer, so this loop must stay on a single thread.
    NLSPC_CIRCUIT circuit;
    NLSPC_WAVE_POINT_LIST free_list;
    TIS_RE_DELAY_TREE_TRANSIENT_NODE pool;
    TIS_ADVANCED_LOADING_INFO loading_info;
    const int n = trees->get_num_trees();
    int quarter = 0;
    for (int i = 0; i < n; ++i)
    {
        TIS_RE_DELAY_TREE_NODE* i_tis_re_node = trees->get_tree(i);
        TIS_ASSERT(i_tis_re_node != 0);
        annotate_delay_tree(i_tis_re_node, &pool, &free_list, &circuit, &loading_info);
        // Reports every 20th tree and the last one, mapped to the upper half of the progress bar.
        // With 200 trees, tree 100 gives 100 * 100 / 200 * 0.5 + 50 = 75, and the last, tree 199,
        // gives 99.75, cut to 99.
        if (m_show_progress && (i % 20 == 0 || i == n - 1))
            m_facade->report_progress(static_cast<int>(i * 100.0 / n * 0.5 + 50.0));
        // Prints at most one line per tree. With 8 trees the quotient is (i + 1) / 2: the first
        // tree passes 0 and prints 0%, then trees 2, 4, 6 and 8 reach 1, 2, 3 and 4 and print 25,
        // 50, 75 and 100%. An empty netlist never gets here, so there is no division by zero.
        if ((i + 1) / (n * 0.25) >= quarter)
        {
            tis_debug_printf("Performed %d%% of routing delay calculation for chip %d",
                             static_cast<int>(quarter * 0.25 * 100), 0);
            ++quarter;
        }
    }
}

void TIS_ADVANCED_SPICE_RC_INTERFACE::report_gid_with_x_y_loc(unsigned gid)
{
    // The three switches are read at the first call and kept in statics, so later changes to the
    // configuration have no effect. This also keeps the call cheap, as it runs for every annotated
    // node.
    static const bool report = cfg_is_on_once("TIS_REPORT_GID_WITH_X_Y_LOC", false);
    static const int report_x = cfg_get_int_value_once("TIS_REPORT_GID_X", 0);
    static const int report_y = cfg_get_int_value_once("TIS_REPORT_GID_Y", 0);
    if (!report || m_die_info == nullptr)
        return;
    int x = 0;
    int y = 0;
    int sub_location = 0;
    // Only nodes at exactly the configured position are printed. With the report on and no
    // coordinates set, that is position 0, 0.
    if (m_die_info->get_gid_location(gid, &x, &y, &sub_location) && x == report_x && y == report_y)
        tis_debug_printf("GID: %u\tX: %u\tY: %u", gid, static_cast<unsigned>(x), static_cast<unsigned>(y));
}

void TIS_ADVANCED_SPICE_RC_INTERFACE::dump_mcf_missing_edge(TIS_RE_DELAY_TREE_NETLIST* trees)
{
    // With the switch off, nothing is checked or opened, not even a null netlist.
    if (!m_dump_mcf_missing_node)
        return;
    if (trees == nullptr)
        TIS_INTERNAL_ERROR("TIS RE Netlist cannot be NULL");
    QTL_ZOFSTREAM dump;
    // A dump file that cannot be opened ends only the dump; no error is raised from here.
    if (!tis_open_dump_file(dump, "nonzero_missing_mcf_node.dump", false))
        return;
    TIS_MANAGER_IMPL* impl = store();
    auto write = [&](TIS_RE_DELAY_TREE_NODE* node, const char* what, const TIS_DELAY_WRAPPER& d) {
        node->dump_node_to_file(dump, 0);
        dump << " " << what << ":(rise(" << d.m_rise_delay << "), fall(" << d.m_fall_delay << "), min_rise("
             << d.m_min_rise_delay << "), min_fall(" << d.m_min_fall_delay << "))\n";
    };
    for (int i = 0; i < trees->get_num_trees(); ++i)
    {
        TIS_RE_DELAY_TREE_NODE* root = trees->get_tree(i);
        TIS_ASSERT(root != 0);
        // Looks at the direct children of each root only; deeper nodes are not dumped.
        for (TIS_RE_DELAY_TREE_NODE* child = root->get_first_child(); child != nullptr;
             child = child->get_next_sibling())
        {
            // A child whose global id is enabled on the die is left out. Without die information
            // nothing can be looked up, so no child is left out.
            if (m_die_info != nullptr && m_die_info->is_global_id_enabled(child->get_gid()))
                continue;
            TIS_DELAY_WRAPPER ic;
            TIS_DELAY_WRAPPER chain;
            tis_get_node_delay(impl->m_re_delays, child, TIS_BASE_DELAY, ic);
            tis_get_node_delay(impl->m_re_delays, child, TIS_PAD_TO_CORE_ADDER, chain);
            // One non-zero value among the four is enough. The comparison is exact, so tiny and
            // negative delays count too.
            auto nonzero = [](const TIS_DELAY_WRAPPER& d) {
                return d.m_rise_delay != 0.0f || d.m_fall_delay != 0.0f || d.m_min_rise_delay != 0.0f ||
                       d.m_min_fall_delay != 0.0f;
            };
            // The two tests are independent: a child with both a base delay and a pad-to-core
            // delay is written twice, once as ic and once as chain.
            if (nonzero(ic))
                write(child, "ic", ic);
            if (nonzero(chain))
                write(child, "chain", chain);
        }
    }
    tis_close_dump_file(dump);
}
