// RC simulation body: construction and teardown, the per-tree traversal with its flow dispatch,
// and the hand-over of delays to the timing store.
#include "tis_advanced_spice_rc_body.h"

#include <cmath>
#include <cstdint>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "cfg.h"
#include "dbs_translator.h"
#include "dev_device.h"
#include "dev_die_info.h"
#include "dev_part_manager.h"
#include "dmgr_utility.h"
#include "dygr.h"
#include "nlspc.h"
#include "ombrel_internal_error.h"
#include "thr.h"
#include "tis_common.h"
#include "tis_delay_map.h"
#include "tis_dump_file.h"
#include "tis_family_classes.h"
#include "tis_fpga_re_delay_tree.h"
#include "tis_hulm_info_manager.h"
#include "tis_is_routed_on_device.h"
#include "tis_manager_impl.h"
#include "tis_rc_stage.h"

namespace
{
constexpr int NUM_ROUTING_SWITCHES = 480;
constexpr int NUM_SWITCH_STRING_LISTS = 6;
// A node with up to 32 children keeps its record pointers on the stack; from 33 on,
// annotate_delay_tree uses a heap array.
constexpr int MAX_STACK_CHILDREN = 32;
constexpr DEV_FAMILY_TRAIT_ENUM LOCAL_LOADS_TRAIT = static_cast<DEV_FAMILY_TRAIT_ENUM>(218);
constexpr DTM_NODE_ENUM DTM_MIN_SCALING_NODE = static_cast<DTM_NODE_ENUM>(674);
constexpr DTM_ENUM DTM_MIN_ROUTING_SCALING = static_cast<DTM_ENUM>(845);
constexpr DTM_ENUM DTM_MIN_CLOCK_ROUTING_SCALING = static_cast<DTM_ENUM>(846);

// A family accepted here also has to be right for the switch in the constructor: 14, 15, 17, 47,
// 53 and 61 have no case there and get the default TIS_HULM_INFO_MANAGER.
bool is_supported_family(int family)
{
    switch (family)
    {
    case 7: case 8: case 9: case 12: case 14: case 15: case 17: case 18:
    case 45: case 47: case 51: case 53: case 54: case 55: case 61:
        return true;
    default:
        return false;
    }
}

// Returning the argument lets the check run inside the constructor's initialiser list, where an
// unsupported family stops construction.
DEV_FAMILY_ENUM supported_family_or_internal_error(DEV_FAMILY_ENUM family)
{
    if (!is_supported_family(static_cast<int>(family)))
    {
        tis_debug_printf("Unknown/Unsupported device family specified for TIS_FACTORY");
        TIS_INTERNAL_ERROR("Family Info Manager not supported by TIS FACTORY");
    }
    return family;
}

// The flow items whose delays come from the circuit simulator (each simulated stage is handed
// to a stage observer with the elements it books its delays to).
bool is_simulation_item(TIS_RC_FLOW_ENUM item)
{
    // A simulation item missing from this list would have its delay counted as table delay by
    // run_flow_items.
    switch (item)
    {
    case TIS_RC_FLOW_SIMULATE: case TIS_RC_FLOW_SIMULATE_MIN_MAX:
    case TIS_RC_FLOW_LEIM_DELAY: case TIS_RC_FLOW_LEIM_DELAY_MIN_MAX:
    case TIS_RC_FLOW_SWITCHES_AS_LOAD: case TIS_RC_FLOW_SWITCHES_AS_LOAD_MIN_MAX:
        return true;
    default:
        return false;
    }
}

// Runs `f` under the mutex.
template <class F>
void locked(THR_MUTEX_OBJ mutex, F f)
{
    thr_mutex_lock(mutex);
    f();
    thr_mutex_unlock(mutex);
}
}  // namespace

bool tis_rc_build_using_partial_paths()
{
    static const bool value = cfg_is_on_once("tis_fdi_build_using_partial_paths", true);
    return value;
}

bool tis_rc_dump_loading()
{
    static const bool value = cfg_is_on_once("tis_fdi_dump_loading", false);
    return value;
}

// Rounds to the nearest whole picosecond by adding half a unit away from zero and cutting the
// fraction: 1.6e-12 s gives 1.6 + 0.5 = 2.1 and so 2, while -1.6e-12 s gives -2.1 and so -2.
int tis_rc_seconds_to_ps(float seconds)
{
    // NaN compares unequal to everything, the marker included, so it needs a test of its own.
    if (seconds == DTM_ILLEGAL_FLOAT_DELAY || std::isnan(seconds))
        return DTM_ILLEGAL_DELAY;
    const float ps = seconds * 1e12f;
    const float rounded = ps < 0.0f ? ps - 0.5f : ps + 0.5f;
    // Beyond 32 bits (the marker itself included) there is no delay to give.
    if (!(rounded > -2147483648.0f && rounded < 2147483648.0f))
        return DTM_ILLEGAL_DELAY;
    // Reached only with a value that fits: converting a float outside the range of int is
    // undefined in C++. Both bounds above are exclusive, so -2147483648 is turned away as well.
    return static_cast<int>(rounded);
}

// --- Construction and teardown ----------------------------------------------------------------

TIS_ADVANCED_SPICE_RC_BODY::TIS_ADVANCED_SPICE_RC_BODY(DEV_FAMILY_ENUM family,
                                                       TIS_ADVANCED_PARASITIC_DATA* parasitic_data, int thread_count,
                                                       CDB_CHIP_DB_ENTRY* chip, dat_timing_models model, bool postfit,
                                                       TIS_FAMILY_INFO_MANAGER* info_manager)
    : m_owns_info_manager(false),
      m_info_manager(nullptr),
      // Refused before the mutex and the rest are made: a constructor that stops frees none of
      // them.
      m_family(supported_family_or_internal_error(family)),
      m_timing_model(model),
      m_verbose(false),
      m_dump_annotated_vpr_trees(false),
      m_loaded_timing_model(false),
      m_report_location(false),
      m_report_x(0),
      m_report_y(0),
      m_load_dump(false),
      m_load_dump_stream(nullptr),
      m_parasitic_data(nullptr),
      m_stats{},
      m_thread_count(thread_count),
      m_mutex(thr_mutex_create()),
      m_route_info(nullptr),
      m_tis_manager(nullptr),
      m_owns_tis_manager(false),
      m_min_routing_scale(TIS_RC_ILLEGAL_FLOAT),
      m_min_clock_routing_scale(TIS_RC_ILLEGAL_FLOAT),
      m_volt_temp_scale(TIS_RC_ILLEGAL_FLOAT),
      m_store_power(false),
      m_waveform_free_list(nullptr),
      m_loading_info(nullptr),
      m_transient_node_container(nullptr),
      m_local_loads_trait(false),
      m_dump_slope(false),
      m_nlspc_unloaded(false),
      m_prototyping_warned(2689, false)
{
    // Both calls are made for their side effect: the two settings are read and fixed now, and not
    // at some later first use.
    tis_rc_build_using_partial_paths();
    tis_rc_dump_loading();
    m_stringent_connectivity_checking = cfg_is_on("tis_stringent_connectivity_checking", false);
    m_statistical_parasitic_modeling = cfg_is_on("tis_enable_statistical_parasitic_modeling", true);
    m_default_flow_warning = cfg_is_on("tis_enable_default_re_flow_vector_debug_warning", false);

    const int family_number = static_cast<int>(family);
    // The range test comes first, so the trait lookup is not asked about a family number outside 1
    // to 61.
    m_local_loads_trait =
        family_number >= 1 && family_number <= 61 && DEV_FAMILY_MANAGER::test_trait_of(family, LOCAL_LOADS_TRAIT);

    // A manager passed in stays the caller's and outlives the body; one made here is marked as
    // owned and goes with it.
    if (info_manager != nullptr)
        m_info_manager = info_manager;
    else
    {
        m_owns_info_manager = true;
        switch (family_number)
        {
        case 7: case 45: case 54:
            m_info_manager = new TIS_GGX_INFO_MANAGER(family, chip, model, true);
            break;
        case 8: case 9: case 12: case 18: case 51:
            m_info_manager = new TIS_WOLMERKV_INFO_MANAGER(family, chip, model, true, true);
            break;
        case 55:
            m_info_manager = new TIS_GORSE_INFO_MANAGER(family, chip, model, true);
            break;
        default:
            m_info_manager = new TIS_HULM_INFO_MANAGER(family, chip, model, true);
            break;
        }
        if (m_info_manager == nullptr)
            TIS_INTERNAL_ERROR("Could not create family info manager");
        // The body's own manager is made for the caller's routed netlist: one routed off the
        // device leaves the body without one, which its holders answer as a refusal.
        if (!tis_is_routed_on_device(chip))
        {
            delete m_info_manager;
            // The ownership flag stays set, but the destructor then deletes a null pointer, which
            // has no effect.
            m_info_manager = nullptr;
        }
    }

    DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    // The route information is reached through this chain, so a device with its die information
    // must be current before a body is made.
    TIS_ASSERT(device != 0 && device->get_die_info() != 0 && device->get_die_info()->get_dygr_die_info() != 0);
    m_route_info = device->get_die_info()->get_dygr_die_info()->get_route_info();

    // dtm_root() later asserts that the model has a root, so a model that is not loaded yet is
    // loaded here.
    if (DMGR_UTILITY::retrieve_dtm_root_node_for_model(model) == nullptr)
    {
        DMGR_UTILITY::load_timing_info_for_model(model);
        m_loaded_timing_model = true;
    }
    alloc_and_load_nlspc(postfit, model);
    m_parasitic_data = parasitic_data;

    m_verbose = tis_get_load_switches().verbose_spice_rc;
    m_dump_annotated_vpr_trees = cfg_is_on("tis_dump_annotated_vpr_delay_trees", false);
    if (m_dump_annotated_vpr_trees)
    {
        for (const char* name : {"annotated_delay_tree_from_vpr.dump", "annotated_vpr_delay_tree.dump",
                                 "annotated_vpr_delay_tree.load_dump"})
            tis_write_dump_file(name, std::string(), false);
    }
    m_report_location = cfg_is_on("TIS_REPORT_GID_WITH_X_Y_LOC", false);
    m_report_x = cfg_get_int_value("TIS_REPORT_GID_X", 0);
    m_report_y = cfg_get_int_value("TIS_REPORT_GID_Y", 0);
    m_dump_slope = cfg_is_on("nlspc_dump_slope", false);
    if (m_dump_slope)
    {
        // The header names four tab-separated columns in the order write_slope_line fills them, so
        // the two have to change together.
        if (tis_open_dump_file(m_slope_file, "nlspc_dump_slope.txt", true))
            m_slope_file << "switch\tgid\tfall_slope\trise_slope\n";
    }
}

// Frees what the body owns. The information manager and the tis manager go only when their
// ownership flag is set, while the three scratch objects go whoever handed them over, so a caller
// must not delete those itself.
TIS_ADVANCED_SPICE_RC_BODY::~TIS_ADVANCED_SPICE_RC_BODY()
{
    if (m_owns_info_manager)
        delete m_info_manager;
    m_info_manager = nullptr;
    if (m_owns_tis_manager)
        delete m_tis_manager;
    m_tis_manager = nullptr;
    delete m_transient_node_container;
    m_transient_node_container = nullptr;
    delete m_waveform_free_list;
    m_waveform_free_list = nullptr;
    delete m_loading_info;
    m_loading_info = nullptr;
    // After an unload the engine is gone: writing again would replace the saved cache by an
    // empty one.
    if (!m_nlspc_unloaded)
        free_nlspc(true);
    if (m_loaded_timing_model)
        tis_debug_printf("Should be unloading DTM root here - but that is not available yet.");
    print_statistics();
    if (m_slope_file.is_open())
        tis_close_dump_file(m_slope_file);
    // Comes last because loading dumps, traces and slope lines are written under this mutex; no
    // walk may still be running on this body by now.
    tis_destroy_mutex(&m_mutex);
}

void TIS_ADVANCED_SPICE_RC_BODY::print_statistics()
{
    if (m_thread_count != 1)
    {
        tis_debug_printf("Stats on parasitic loading are available only in single threaded operation.");
        return;
    }
    tis_debug_printf("This instance of the Advanced Spice RC found %d fdim drivers on V4 wires.",
                     m_stats[STAT_V4_DRIVERS]);
    tis_debug_printf("This instance of the Advanced Spice RC found %d fdim drivers on H4 wires.",
                     m_stats[STAT_H4_DRIVERS]);
    // The two wire driver counts above are printed with or without parasitic data; the load counts
    // below need it.
    if (m_parasitic_data == nullptr)
        return;
    tis_debug_printf("Parasitic stats: Number of loads in mode OFF       = %d", m_stats[STAT_OFF_LOADS]);
    tis_debug_printf("Parasitic stats: Number of loads in mode PARA(LL)  = %d", m_stats[STAT_PARA_LL]);
    tis_debug_printf("Parasitic stats: Number of loads in mode PARA(RE)  = %d", m_stats[STAT_PARA_RE]);
    tis_debug_printf("Parasitic stats: Number of loads in mode PARA(misc)= %d", m_stats[STAT_PARA_MISC]);
    tis_debug_printf("Parasitic stats: Number of loads in mode ON(LL)    = %d", m_stats[STAT_ON_LL]);
    tis_debug_printf("Parasitic stats: Number of loads in mode ON(RE)    = %d", m_stats[STAT_ON_RE]);
    tis_debug_printf("%s", "");
    tis_debug_printf("Routing stats:   Number of loads in mode ON(LL)    = %d", m_stats[STAT_ROUTED_ON_LL]);
    tis_debug_printf("Routing stats:   Number of loads in mode ON(RE)    = %d", m_stats[STAT_ROUTED_ON_RE]);
    tis_debug_printf("Routing stats:   Number of LABLINEs                = %d", m_stats[STAT_LAB_LINES]);
    tis_debug_printf("Routing stats:   Number of REs                     = %d", m_stats[STAT_RES]);
    tis_debug_printf("Hope these stats help!");
}

// --- Simulator --------------------------------------------------------------------------------

NLSPC_ENGINE* TIS_ADVANCED_SPICE_RC_BODY::get_engine() const
{
    // Looked up by timing model at each use and not kept in a member, so no stale pointer is left
    // in the body once free_nlspc has deleted the engine.
    return NLSPC_ENGINE::get_nlspc_engine(m_timing_model);
}

void TIS_ADVANCED_SPICE_RC_BODY::alloc_and_load_nlspc(bool postfit, dat_timing_models model)
{
    DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    TIS_ASSERT(device != 0);
    DEV_ROUTING_SWITCH_INFO* switches = device->get_routing_switch_info();
    DEV_BASIC_INFO* basic_info = device->get_basic_info();
    TIS_ASSERT(switches != 0 && basic_info != 0);
    // Loading comes before the string lists are fetched, so that they are read from the data of
    // the current device.
    switches->load_data(basic_info->get_device_enum(), basic_info);
    const std::vector<std::vector<std::string>> string_lists = switches->get_all_string_lists();
    int ids[NUM_ROUTING_SWITCHES];
    // The ids are the identity mapping: switch 0 has id 0, and the last one has id 479.
    for (int i = 0; i < NUM_ROUTING_SWITCHES; ++i)
        ids[i] = i;
    NLSPC_ENGINE* engine = NLSPC_ENGINE::get_nlspc_engine(model);
    // The mode is set in both directions, because the engine is found by model and may still be in
    // the mode an earlier user of that model left it in.
    if (postfit)
        engine->start_postfit_mode();
    else
        engine->end_postfit_mode();
    engine->alloc_and_load_data(NUM_ROUTING_SWITCHES, NUM_SWITCH_STRING_LISTS, ids, string_lists, model);
}

void TIS_ADVANCED_SPICE_RC_BODY::free_nlspc(bool all)
{
    // The cache is written before the delete below, since it is the engine that holds it.
    get_engine()->write_interp_cache_data_to_disk();
    // This model's engine alone: callers of other models may be simulating on theirs.
    NLSPC_ENGINE::delete_nlspc_engine(m_timing_model, all);
}

void TIS_ADVANCED_SPICE_RC_BODY::write_nlspc_cache_data_to_disk()
{
    get_engine()->write_interp_cache_data_to_disk();
}

NLSPC_CIRCUIT* TIS_ADVANCED_SPICE_RC_BODY::circuit_in_use(NLSPC_CIRCUIT* circuit) const
{
    // A null circuit may travel through the whole walk; it is replaced by the engine's own only
    // where a circuit is really needed.
    return circuit != nullptr ? circuit : get_engine()->get_my_circuit();
}

const DTM_NODE* TIS_ADVANCED_SPICE_RC_BODY::dtm_root() const
{
    const DTM_NODE* root = DMGR_UTILITY::retrieve_dtm_root_node_for_model(m_timing_model);
    TIS_ASSERT(root != 0);
    return root;
}

// --- Set-up -----------------------------------------------------------------------------------

void TIS_ADVANCED_SPICE_RC_BODY::retrieve_min_scaling_factor()
{
    const DTM_NODE* root = dtm_root();
    const double routing = root->get_node_float(DTM_MIN_ROUTING_SCALING, DTM_MIN_SCALING_NODE);
    const double clock = root->get_node_float(DTM_MIN_CLOCK_ROUTING_SCALING, DTM_MIN_SCALING_NODE);
    // A negative value counts as not given, while zero is taken as it stands.
    m_min_routing_scale = routing < 0.0 ? 1.0f : static_cast<float>(routing);
    // Depends on the line before, since a missing clock factor falls back to the routing factor
    // just settled: routing 0.8 with clock -1 gives 0.8 for both, and -1 for both gives 1.0 for
    // both.
    m_min_clock_routing_scale = clock < 0.0 ? m_min_routing_scale : static_cast<float>(clock);
}

// Replaces the manager without taking ownership. An adopted predecessor is deleted first, so the
// argument must not be that same object.
void TIS_ADVANCED_SPICE_RC_BODY::set_tis_manager(TIS_MANAGER_IMPL* manager)
{
    if (m_owns_tis_manager)
        delete m_tis_manager;
    m_tis_manager = manager;
    m_owns_tis_manager = false;
}

void TIS_ADVANCED_SPICE_RC_BODY::adopt_tis_manager(TIS_MANAGER_IMPL* manager)
{
    set_tis_manager(manager);
    // Set after the call, because set_tis_manager clears the flag.
    m_owns_tis_manager = true;
}

void TIS_ADVANCED_SPICE_RC_BODY::clear_tis_manager()
{
    delete m_tis_manager;
    m_tis_manager = nullptr;
    m_owns_tis_manager = false;
}

void TIS_ADVANCED_SPICE_RC_BODY::set_load_dumping_info(bool dump, std::ostream* stream)
{
    m_load_dump = dump;
    // The stream is not owned here: the caller has to keep it alive for as long as dumping is on.
    m_load_dump_stream = stream;
}

void TIS_ADVANCED_SPICE_RC_BODY::dump_loading(TIS_ADVANCED_LOADING_INFO* info, double delay_1, double delay_2)
{
    if (!m_load_dump || m_load_dump_stream == nullptr)
        return;
    // The lock keeps the entries of walks on different threads from mixing in the one stream.
    locked(m_mutex, [&] { info->dump_loading_info(m_load_dump_stream, delay_1, delay_2, false); });
}

// --- Traversal --------------------------------------------------------------------------------

// What the flow items of one node work on: the body, the node and its neighbours, the node's own
// record and its children's, the scratch objects of the walk, and what the items did so far.
struct TIS_RC_FLOW_STEP
{
    TIS_ADVANCED_SPICE_RC_BODY& body;
    TIS_RE_DELAY_TREE_NODE* node;
    TIS_RE_DELAY_TREE_NODE* parent;
    // Refers to the walk's own pointer, so when annotate_children gives the record back, the
    // cleanup in annotate_delay_tree sees the change and not an old copy.
    TIS_RE_DELAY_TREE_TRANSIENT_NODE*& own;
    // One record per child, in the order of the node's child list. The flow items write the
    // children's delays and waveforms into these.
    TIS_RE_DELAY_TREE_TRANSIENT_NODE** children;
    TIS_RE_DELAY_TREE_TRANSIENT_NODE* pool;
    NLSPC_WAVE_POINT_LIST* free_list;
    NLSPC_CIRCUIT* circuit;
    TIS_ADVANCED_LOADING_INFO* loading_info;
    TIS_RE_DELAY_TREE_NODE* root;
    // Null sends the delays to the tis manager's own map; otherwise they are collected in this
    // one.
    TIS_DELAY_MAP* map;
    // Set before each action. Actions that serve both a plain and a min/max item compare it to
    // tell which of the two they were called for.
    TIS_RC_FLOW_ENUM item = static_cast<TIS_RC_FLOW_ENUM>(0);
    // The loading of this node, as the simulation items need it.
    bool loading_built = false;
    // True once an item has given the children waveforms of their own. annotate_children then
    // gives the node's record back before going down; while it is false, it copies the node's
    // waveforms to the children.
    bool children_have_waveforms = false;

    void null_entry() { TIS_INTERNAL_ERROR("NULL entry in flow vector"); }
    void build_loading_info()
    {
        body.build_loading_info(node, parent, own, loading_info);
        loading_built = true;
    }
    void map_load_positions() { body.map_load_positions_onto_re_children(node, loading_info, children); }
    void update_parasitic_wires() { body.update_parasitic_wires(node, loading_info); }
    void setup_initial_waveforms()
    {
        body.setup_initial_waveforms_on_children(node, children, free_list);
        children_have_waveforms = true;
    }
    // Works on the node's own record and leaves children_have_waveforms alone, so unless another
    // item sets that flag, the children get copies of the waveforms as they stand after the reset.
    void reset_waveforms() { body.reset_waveforms(node, own, free_list, node->get_re_type()); }
    void nothing() {}
    void no_delay() { body.set_no_delay(node, children); }
    void simulate()
    {
        // A context's loading belongs to the node it was last built for: a flow that simulates
        // without building it first gets it built here.
        if (!loading_built)
            build_loading_info();
        body.set_nlspc_delay(node, own, circuit, children, free_list, loading_info,
                             item == TIS_RC_FLOW_SIMULATE_MIN_MAX);
        children_have_waveforms = true;
    }
    void leim_delay()
    {
        // Unlike simulate(), this neither builds missing loading nor marks the children as having
        // waveforms; it uses loading_info as earlier items left it.
        body.add_leim_delay(node, circuit, children, free_list, loading_info, item == TIS_RC_FLOW_LEIM_DELAY_MIN_MAX);
    }
    void lc_out_delay() { body.add_lc_out_delay(node, children); }
    void fanout_dependent_delay()
    {
        body.set_fanout_dependent_delay_and_waveform(node, children, free_list);
        children_have_waveforms = true;
    }
    void ic_table_delay() { body.add_ic_table_rise_fall_delay(parent, node, children); }
    void ic_table_delay_min_max() { body.add_ic_table_rise_fall_min_max_delay(root, parent, node, children); }
    void ic_table_delay_hslp() { body.add_ic_table_rise_fall_high_speed_low_power_delay(parent, node, children); }
    void ic_table_delay_min_max_hslp()
    {
        body.add_ic_table_rise_fall_min_max_high_speed_low_power_delay(parent, node, children);
    }
    void ic_delay() { body.add_ic_rise_fall_delay(node, children); }
    void ic_delay_min_max() { body.add_ic_rise_fall_min_max_delay(node, children); }
    void re_input_port_delay() { body.add_re_input_port_delay(node, children); }
    void switches_as_load()
    {
        NLSPC_WAVE_POINT_LIST* new_fall = nullptr;
        NLSPC_WAVE_POINT_LIST* new_rise = nullptr;
        // The node's present waveforms are still an input to the simulation, so the new ones
        // arrive in separate pointers and replace the old ones only after it has succeeded. On
        // false the record stays as it was.
        if (body.simulate_list_of_switches_as_load(node, own, children, parent, circuit, &new_fall, &new_rise,
                                                   free_list, loading_info,
                                                   item == TIS_RC_FLOW_SWITCHES_AS_LOAD_MIN_MAX))
        {
            // The old lists go back to the free list before the pointers are overwritten. The
            // children receive the new waveforms later as copies, since children_have_waveforms is
            // not set here.
            own->discard_waveforms(free_list);
            own->set_waveforms(new_fall, new_rise);
        }
    }
    void group_equivalent_loads()
    {
        body.group_equivalent_loads(node, loading_info, body.m_info_manager->get_max_num_equivalent_sclk_loads());
    }
    void apply_delay_scale() { body.apply_delay_scale(node, parent, children); }
    void clock_re() { body.set_is_clock_re(own); }
    void default_flow()
    {
        // The item changes no delay and no waveform; its one effect is this optional warning that
        // the element type has only the default flow.
        if (body.m_default_flow_warning)
            tis_debug_printf("WARNING!!!  Default case was used in get_flow_vector on %s",
                             DBS_TRANSLATOR::get_debug_string_name(node->get_re_type()).c_str());
    }
    void scale_min_delay() { body.scale_min_delay(node, children); }
    void ioclkmux_fanout_delay() { body.add_ioclkmux_fanout_delay(node, children); }
    void build_wolmerkv_loading_info()
    {
        body.build_wolmerkv_loading_info(node, parent, own, loading_info);
        // Keeps a following simulate() from building the general loading over this one.
        loading_built = true;
    }
    void ip_to_ip_delay() { body.m_info_manager->annotate_ip_to_ip_delays(root, parent, node, children); }
    void dsp_to_dsp_delay() { body.add_dsp_to_dsp_rise_fall_min_max_delay(node, children); }
    void unit_delay() { body.set_unit_delay_for_prototyping(node, children); }
    void invalid_item() { TIS_INTERNAL_ERROR("TIS Invalid flow item"); }
};

namespace
{

// The action of each flow item, by its number.
using TIS_RC_FLOW_ACTION = void (TIS_RC_FLOW_STEP::*)();
// The position in the table is the item's number, so a new item needs its entry at exactly that
// place: TIS_RC_FLOW_UNIT_DELAY is 32 and stands at position 32, counted from 0. The plain and
// min/max forms of simulate, leim_delay and switches_as_load share one action. Numbers 33 and 34
// end in an internal error, and larger ones are stopped by the size check in run_flow_items.
constexpr TIS_RC_FLOW_ACTION TIS_RC_FLOW_ACTIONS[] = {
    &TIS_RC_FLOW_STEP::null_entry,                   // 0
    &TIS_RC_FLOW_STEP::build_loading_info,           // TIS_RC_FLOW_BUILD_LOADING_INFO
    &TIS_RC_FLOW_STEP::map_load_positions,           // TIS_RC_FLOW_MAP_LOAD_POSITIONS
    &TIS_RC_FLOW_STEP::update_parasitic_wires,       // TIS_RC_FLOW_UPDATE_PARASITIC_WIRES
    &TIS_RC_FLOW_STEP::setup_initial_waveforms,      // TIS_RC_FLOW_SETUP_INITIAL_WAVEFORMS
    &TIS_RC_FLOW_STEP::reset_waveforms,              // TIS_RC_FLOW_RESET_WAVEFORMS
    &TIS_RC_FLOW_STEP::nothing,                      // TIS_RC_FLOW_NOTHING
    &TIS_RC_FLOW_STEP::no_delay,                     // TIS_RC_FLOW_NO_DELAY
    &TIS_RC_FLOW_STEP::simulate,                     // TIS_RC_FLOW_SIMULATE
    &TIS_RC_FLOW_STEP::simulate,                     // TIS_RC_FLOW_SIMULATE_MIN_MAX
    &TIS_RC_FLOW_STEP::leim_delay,                   // TIS_RC_FLOW_LEIM_DELAY
    &TIS_RC_FLOW_STEP::leim_delay,                   // TIS_RC_FLOW_LEIM_DELAY_MIN_MAX
    &TIS_RC_FLOW_STEP::lc_out_delay,                 // TIS_RC_FLOW_LC_OUT_DELAY
    &TIS_RC_FLOW_STEP::fanout_dependent_delay,       // TIS_RC_FLOW_FANOUT_DEPENDENT_DELAY
    &TIS_RC_FLOW_STEP::ic_table_delay,               // TIS_RC_FLOW_IC_TABLE_DELAY
    &TIS_RC_FLOW_STEP::ic_table_delay_min_max,       // TIS_RC_FLOW_IC_TABLE_DELAY_MIN_MAX
    &TIS_RC_FLOW_STEP::ic_table_delay_hslp,          // TIS_RC_FLOW_IC_TABLE_DELAY_HSLP
    &TIS_RC_FLOW_STEP::ic_table_delay_min_max_hslp,  // TIS_RC_FLOW_IC_TABLE_DELAY_MIN_MAX_HSLP
    &TIS_RC_FLOW_STEP::ic_delay,                     // TIS_RC_FLOW_IC_DELAY
    &TIS_RC_FLOW_STEP::ic_delay_min_max,             // TIS_RC_FLOW_IC_DELAY_MIN_MAX
    &TIS_RC_FLOW_STEP::re_input_port_delay,          // TIS_RC_FLOW_RE_INPUT_PORT_DELAY
    &TIS_RC_FLOW_STEP::switches_as_load,             // TIS_RC_FLOW_SWITCHES_AS_LOAD
    &TIS_RC_FLOW_STEP::switches_as_load,             // TIS_RC_FLOW_SWITCHES_AS_LOAD_MIN_MAX
    &TIS_RC_FLOW_STEP::group_equivalent_loads,       // TIS_RC_FLOW_GROUP_EQUIVALENT_LOADS
    &TIS_RC_FLOW_STEP::apply_delay_scale,            // TIS_RC_FLOW_APPLY_DELAY_SCALE
    &TIS_RC_FLOW_STEP::clock_re,                     // TIS_RC_FLOW_CLOCK_RE
    &TIS_RC_FLOW_STEP::default_flow,                 // TIS_RC_FLOW_DEFAULT
    &TIS_RC_FLOW_STEP::scale_min_delay,              // TIS_RC_FLOW_SCALE_MIN_DELAY
    &TIS_RC_FLOW_STEP::ioclkmux_fanout_delay,        // TIS_RC_FLOW_IOCLKMUX_FANOUT_DELAY
    &TIS_RC_FLOW_STEP::build_wolmerkv_loading_info,  // TIS_RC_FLOW_BUILD_WOLMERKV_LOADING_INFO
    &TIS_RC_FLOW_STEP::ip_to_ip_delay,               // TIS_RC_FLOW_IP_TO_IP_DELAY
    &TIS_RC_FLOW_STEP::dsp_to_dsp_delay,             // TIS_RC_FLOW_DSP_TO_DSP_DELAY
    &TIS_RC_FLOW_STEP::unit_delay,                   // TIS_RC_FLOW_UNIT_DELAY
    &TIS_RC_FLOW_STEP::invalid_item,                 // 33
    &TIS_RC_FLOW_STEP::invalid_item,                 // 34
};
// Pins both ends of the named range; the entries in between have to be kept in step with the
// enumeration by hand.
static_assert(TIS_RC_FLOW_UNIT_DELAY == 32 && TIS_RC_FLOW_BUILD_LOADING_INFO == 1,
              "the flow actions are indexed by the item's number");

}  // namespace

// Walks the tree depth first. A node's flow is chosen by its element type and mostly fills in the
// records of its children, so a node's own delays were put into its record by its parent's flow
// before this call. The record in own is taken over: it goes back to the pool before the call
// returns, on the error path too. Manager, free list, loading info, pool and record must all exist
// beforehand.
void TIS_ADVANCED_SPICE_RC_BODY::annotate_delay_tree(TIS_RE_DELAY_TREE_NODE* node, TIS_RE_DELAY_TREE_NODE* parent,
                                                     TIS_RE_DELAY_TREE_TRANSIENT_NODE*& own,
                                                     TIS_RE_DELAY_TREE_TRANSIENT_NODE* pool,
                                                     NLSPC_WAVE_POINT_LIST* free_list, NLSPC_CIRCUIT* circuit,
                                                     TIS_ADVANCED_LOADING_INFO* loading_info,
                                                     TIS_RE_DELAY_TREE_NODE* root, TIS_DELAY_MAP* map)
{
    // Steps 1 to 5: the checks, the node's flow, the root, one record per child, the trace.
    if (node == nullptr)
        TIS_INTERNAL_ERROR("Trying to annotate a node which does not exist!");
    if (m_tis_manager == nullptr)
        TIS_INTERNAL_ERROR("Cannot annotate delay tree when tis_manager is created");
    if (free_list == nullptr)
        TIS_INTERNAL_ERROR("Cannot annotate delay tree when waveform_free_list is not created");
    if (loading_info == nullptr)
        TIS_INTERNAL_ERROR("Cannot annotate delay tree when loading_info is created");
    TIS_ASSERT(pool != 0 && own != 0);

    // Every record this call holds goes back to the pool, its own and its children's, also when an
    // internal error stops the walk (each is null once given back), and the heap list goes.
    const int num_children = node->get_num_children();
    TIS_RE_DELAY_TREE_TRANSIENT_NODE* stack_slots[MAX_STACK_CHILDREN];
    TIS_RE_DELAY_TREE_TRANSIENT_NODE** children = stack_slots;
    int taken = 0;
    struct HELD_RECORDS
    {
        TIS_RE_DELAY_TREE_TRANSIENT_NODE*& own;
        // A reference, like taken below, because both change after this guard is made: the array
        // may move to the heap, and the count grows with each record taken.
        TIS_RE_DELAY_TREE_TRANSIENT_NODE**& children;
        TIS_RE_DELAY_TREE_TRANSIENT_NODE** stack_slots;
        const int& taken;
        TIS_RE_DELAY_TREE_TRANSIENT_NODE* pool;
        NLSPC_WAVE_POINT_LIST* free_list;
        ~HELD_RECORDS()
        {
            // Slots from taken on were never filled and hold no valid pointer, so the loop must
            // stop there.
            for (int i = 0; i < taken; ++i)
                pool->give_back(children[i], free_list);
            pool->give_back(own, free_list);
            // Comparing with the stack array tells whether a heap array was allocated.
            if (children != stack_slots)
                delete[] children;
        }
    } const held{own, children, stack_slots, taken, pool, free_list};

    const std::vector<TIS_RC_FLOW_ENUM>* flow = m_info_manager->get_flow_vector(node->get_re_type());
    TIS_ASSERT(flow != 0);
    // Only the top of the tree has no parent. It becomes the root that is passed down to all
    // deeper calls, and no delay is stored for it, since no parent's flow has filled its record.
    if (parent == nullptr)
    {
        if (root != nullptr)
            TIS_INTERNAL_ERROR("root_node == NULL");
        root = node;
    }

    if (num_children > MAX_STACK_CHILDREN)
        children = new TIS_RE_DELAY_TREE_TRANSIENT_NODE*[num_children];
    int child_index = 0;
    for (TIS_RE_DELAY_TREE_NODE* child = node->get_first_child(); child != nullptr; child = child->get_next_sibling())
    {
        // A child list longer than the announced count would write past the end of the array; a
        // shorter one is caught after the loop, before any item reads an unfilled slot.
        TIS_ASSERT(child_index < num_children);
        children[child_index++] = pool->take(child);
        // Raised after each take, so if the next one stops the walk, the guard gives back exactly
        // the records taken so far.
        taken = child_index;
    }
    if (child_index != num_children)
        TIS_INTERNAL_ERROR("child_index == num_children");

    if (m_verbose)
    {
        tis_debug_printf("Working on %s", DBS_TRANSLATOR::get_debug_string_name(node->get_re_type()).c_str());
        // The file name is the same for all nodes and threads, so the write is serialised.
        locked(m_mutex, [&] { node->dump_to_file("working_node.dump"); });
    }

    TIS_RC_FLOW_STEP step{*this, node, parent, own, children, pool, free_list, circuit, loading_info, root, map};
    run_flow_items(step, *flow, num_children);
    // Step 7: the node's own delays.
    if (parent != nullptr)
        propagate_re_delays_to_tis_manager(node, own, map);
    // Must follow the storing of the node's delays: annotate_children may give own back at once,
    // and the delays are read from that record.
    annotate_children(step);
}

void TIS_ADVANCED_SPICE_RC_BODY::run_flow_items(TIS_RC_FLOW_STEP& step, const std::vector<TIS_RC_FLOW_ENUM>& flow,
                                                int num_children)
{
    // Step 6: the node's flow items in order.  With a stage observer, what each item other than a
    // simulation does to the children's maximum delays is kept apart as their table delays.
    TIS_RE_DELAY_TREE_TRANSIENT_NODE** children = step.children;
    // Without an observer the bookkeeping below is skipped entirely, and the table delays are left
    // as they are.
    TIS_RC_STAGE_OBSERVER* const observer = tis_rc_stage_observer();
    std::vector<std::pair<float, float>> before;
    for (const TIS_RC_FLOW_ENUM item : flow)
    {
        const bool books_table = observer != nullptr && !is_simulation_item(item);
        if (books_table)
        {
            before.resize(static_cast<std::size_t>(num_children));
            // Taken anew before each booked item, so that only the change made by that one item is
            // added afterwards.
            for (int i = 0; i < num_children; ++i)
                before[static_cast<std::size_t>(i)] = {children[i]->m_max_rise_delay, children[i]->m_max_fall_delay};
        }
        const int number = static_cast<int>(item);
        // The number is used as an index into the action table, so it is checked on both sides
        // first.
        if (number < 0 || number >= static_cast<int>(std::size(TIS_RC_FLOW_ACTIONS)))
            TIS_INTERNAL_ERROR("TIS RC being asked to do something it doesn't know how to do.");
        step.item = item;
        (step.*TIS_RC_FLOW_ACTIONS[number])();
        if (books_table)
            for (int i = 0; i < num_children; ++i)
            {
                const std::pair<float, float>& was = before[static_cast<std::size_t>(i)];
                // The difference is added, so several items accumulate: a maximum rise delay that
                // goes from 100 ps to 130 ps under one item and to 135 ps under the next adds 30
                // ps and then 5 ps.
                children[i]->m_table_rise_delay += children[i]->m_max_rise_delay - was.first;
                children[i]->m_table_fall_delay += children[i]->m_max_fall_delay - was.second;
            }
    }
}

void TIS_ADVANCED_SPICE_RC_BODY::annotate_children(TIS_RC_FLOW_STEP& step)
{
    // Steps 8 and 9: each child propagated (a destination) or annotated in turn, from its own
    // waveforms when an item gave it them, else from copies of the node's own.
    TIS_RE_DELAY_TREE_NODE* node = step.node;
    TIS_RE_DELAY_TREE_TRANSIENT_NODE*& own = step.own;
    TIS_RE_DELAY_TREE_TRANSIENT_NODE* pool = step.pool;
    NLSPC_WAVE_POINT_LIST* free_list = step.free_list;
    // Nothing below reads the node's record in this case, so it returns to the pool before the
    // descent and is not held while the whole subtree is walked.
    if (step.children_have_waveforms)
        pool->give_back(own, free_list);
    int child_index = 0;
    for (TIS_RE_DELAY_TREE_NODE* child = node->get_first_child(); child != nullptr;
         child = child->get_next_sibling(), ++child_index)
    {
        // A reference into the array, so that the recursive call and give_back change the slot
        // itself, which the guard in annotate_delay_tree looks at again.
        TIS_RE_DELAY_TREE_TRANSIENT_NODE*& slot = step.children[child_index];
        if (!step.children_have_waveforms)
        {
            // Copied and not handed over, because the next sibling needs the same waveforms from
            // own, while this child's record is given back at the end of its turn.
            slot->get_rise_waveform()->copy(own->get_rise_waveform(), free_list);
            slot->get_fall_waveform()->copy(own->get_fall_waveform(), free_list);
        }
        // A destination has no flow to run: the items of this node have already put its delays
        // into the slot, so they are stored directly.
        if (child->is_dest())
        {
            propagate_re_delays_to_tis_manager(child, slot, step.map);
            if (step.children_have_waveforms && m_dump_slope)
                write_slope_line(step.circuit, slot);
        }
        else
            annotate_delay_tree(child, node, slot, pool, free_list, step.circuit, step.loading_info, step.root,
                                step.map);
        // A child that was walked has already given its record back through the reference; for a
        // destination this is where it happens.
        pool->give_back(slot, free_list);
    }
    // Only now has the last child taken its copy, so own can go.
    if (!step.children_have_waveforms)
        pool->give_back(own, free_list);
}

void TIS_ADVANCED_SPICE_RC_BODY::write_slope_line(NLSPC_CIRCUIT* circuit, TIS_RE_DELAY_TREE_TRANSIENT_NODE* slot)
{
    const double fall_slope = slot->get_fall_waveform()->get_slope_in_s_10_to_90();
    const double rise_slope = slot->get_rise_waveform()->get_slope_in_s_10_to_90();
    // A zero slope on either edge drops the whole line, not just that column.
    if (fall_slope == 0.0 || rise_slope == 0.0)
        return;
    NLSPC_CIRCUIT* in_use = circuit_in_use(circuit);
    const std::string name = get_engine()->get_switch_name(in_use);
    // The slopes and the switch name are worked out before the lock is taken, so only the write
    // itself is serialised.
    locked(m_mutex, [&] {
        m_slope_file << name << '\t' << in_use->m_driver_gid << '\t' << fall_slope << '\t' << rise_slope << '\n';
    });
}

// --- Propagation ------------------------------------------------------------------------------

void TIS_ADVANCED_SPICE_RC_BODY::propagate_re_delays_to_tis_manager(TIS_RE_DELAY_TREE_NODE* node,
                                                                    TIS_RE_DELAY_TREE_TRANSIENT_NODE* record,
                                                                    TIS_DELAY_MAP* map)
{
    // This factor applies to minimum and maximum delays alike, while s below touches the minimum
    // ones only.
    const float f = m_volt_temp_scale;
    const float s = record->m_is_clock ? m_min_clock_routing_scale : m_min_routing_scale;
    // Every stored delay is multiplied by these: a factor never set would store nonsense.
    if (f == TIS_RC_ILLEGAL_FLOAT || s == TIS_RC_ILLEGAL_FLOAT)
        TIS_INTERNAL_ERROR("Delay scale factors are not set");

    TIS_DELAY_WRAPPER out;
    // Three cases for the minimum, shown with f = 1.0, s = 0.9 and a maximum of 100 ps. A
    // simulated minimum of 80 ps is scaled to 72 ps. A minimum of 80 ps that was set without
    // simulation stays at 80 ps. With no minimum at all, it is derived from the maximum as 90 ps.
    if (record->m_is_simulated_min)
    {
        // The simulated flag promises both edges, so a missing value is an error here and not a
        // reason to fall back on the maximum.
        if (record->m_min_fall_delay == TIS_RC_ILLEGAL_FLOAT)
            TIS_INTERNAL_ERROR("temp_min_fall_delay != (float)DTM_ILLEGAL_FLOAT");
        if (record->m_min_rise_delay == TIS_RC_ILLEGAL_FLOAT)
            TIS_INTERNAL_ERROR("temp_min_rise_delay != (float)DTM_ILLEGAL_FLOAT");
        out.m_min_rise_delay = s * record->m_min_rise_delay * f;
        out.m_min_fall_delay = s * record->m_min_fall_delay * f;
    }
    else
    {
        // Rise and fall are decided separately: one edge may have its own minimum while the other
        // is derived from its maximum.
        out.m_min_rise_delay = record->m_min_rise_delay != TIS_RC_ILLEGAL_FLOAT ? f * record->m_min_rise_delay
                                                                                : f * s * record->m_max_rise_delay;
        out.m_min_fall_delay = record->m_min_fall_delay != TIS_RC_ILLEGAL_FLOAT ? f * record->m_min_fall_delay
                                                                                : f * s * record->m_max_fall_delay;
    }
    out.m_rise_delay = f * record->m_max_rise_delay;
    out.m_fall_delay = f * record->m_max_fall_delay;
    out.m_delay_modification_factor = 1.0f;

    // Reached for inner nodes and destinations, but not for the root, whose delays are not stored.
    if (TIS_RC_STAGE_OBSERVER* observer = tis_rc_stage_observer())
    {
        TIS_RC_ELEMENT element;
        element.model = m_timing_model;
        element.gid = node->get_gid();
        element.delay_scale = f;
        // In both arrays index 0 is fall and index 1 is rise. The table delays are passed
        // unscaled, whereas delay_s already contains f, which is why the factor goes along in
        // delay_scale.
        element.table_delay_s[0] = record->m_table_fall_delay;
        element.table_delay_s[1] = record->m_table_rise_delay;
        element.delay_s[0] = out.m_fall_delay;
        element.delay_s[1] = out.m_rise_delay;
        observer->element_annotated(element);
    }

    // With a map from the caller, the manager's own delays stay untouched by this node.
    TIS_DELAY_MAP* target = map != nullptr ? map : &m_tis_manager->m_re_delays;
    const bool node_updated = target->insert_delay_by_gid(node->get_gid(), node->get_iterm_type(),
                                                          node->get_physical_port(), node->get_iterm_literal_idx(),
                                                          TIS_BASE_DELAY, out);
    // While the map is still being filled, an insert that updates nothing is accepted. Once it is
    // populated, a node without an existing entry means that the tree and the map do not match.
    if (m_tis_manager->is_delay_map_populated() && !node_updated)
        TIS_INTERNAL_ERROR("!delay_map_populated || node_updated");

    report_gid_with_x_y_loc(node->get_gid());

    if (m_store_power)
    {
        // Power data goes straight into the manager and has no counterpart in a separate map, so
        // the two ways of working cannot be combined.
        if (map != nullptr)
            TIS_INTERNAL_ERROR("Parallel writes to the TIS_MANAGER from annotate_vpr_delays is not currently "
                               "supported. See Case:281125");
        TIS_POWER_INFO_WRAPPER power;
        // The slopes come from the record's waveforms, so this too has to run before
        // annotate_children gives the record back.
        power.m_rise_slope = record->get_rise_waveform()->get_slope_in_s();
        power.m_fall_slope = record->get_fall_waveform()->get_slope_in_s();
        power.m_output_cap = static_cast<double>(record->m_power_value);
        // Unlike the delay insert above, a false answer is an error here whether or not the delay
        // map is populated.
        if (!m_tis_manager->m_power_info.insert_power_info(node->get_gid(), node->get_iterm_type(),
                                                           node->get_physical_port(), node->get_iterm_literal_idx(),
                                                           power))
            TIS_INTERNAL_ERROR("node_updated == true");
    }
}

void TIS_ADVANCED_SPICE_RC_BODY::report_gid_with_x_y_loc(unsigned gid)
{
    // Called for each stored delay, so the test comes before any device lookup.
    if (!m_report_location)
        return;
    DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    if (device == nullptr || device->get_die_info() == nullptr)
        return;
    DEV_LOCATION location;
    // An element without a location is passed over silently, as is a missing device: this is a
    // debugging aid and must not stop the walk.
    if (!device->get_die_info()->get_location(gid, location))
        return;
    const int x = location.get_data(DEV_LOCATION_X);
    const int y = location.get_data(DEV_LOCATION_Y);
    // Both coordinates have to match the configured pair, which is 0, 0 when the settings give
    // none.
    if (x == m_report_x && y == m_report_y)
        tis_debug_printf("GID: %u\tX: %u\tY: %u", gid, static_cast<unsigned>(x), static_cast<unsigned>(y));
}
