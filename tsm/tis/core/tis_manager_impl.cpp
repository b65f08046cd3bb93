// The timing result store: node registry, director, environment, hard-block gate, advanced
// I/O timing data, interconnect RC parameters and the LUT-input table.
#include "tis_manager_impl.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>

#include "cfg.h"
#include "cdb_atom_netlist.h"
#include "dmgr_utility.h"
#include "ombrel_internal_error.h"
#include "sin.h"
#include "tis_common.h"
#include "tis_db_manager_impl.h"
#include "tis_lent_tree.h"
#include "tis_lut_input_to_combout_index_delays.h"
#include "tis_msg.h"
#include "tis_physical_timing_api.h"
#include "tis_stored_values.h"
#include "tis_util.h"

// Static, so one map serves the whole process: a feedback delay set through one store can be read
// through another, and neither the clears in this class nor its destructor empty it.
TIS_DELAY_MAP TIS_MANAGER_IMPL::s_fpll_fb_ic_delays;

// --- Director --------------------------------------------------------------------------------

void TIS_DIRECTOR::insert_pair(unsigned atom_id, int index)
{
    // The assignment goes to the atom's slot whether it is new or old, so registering an atom
    // again redirects it to the later index.
    atom_hash.find_or_insert(atom_id) = index;
}

int TIS_DIRECTOR::get_tree_index(unsigned atom_id) const
{
    const int* index = atom_hash.find(atom_id);
    // Index 0 is a real position, so a missing atom has to be told apart by a negative value;
    // callers test for below zero, not for zero.
    return index != nullptr ? *index : -1;
}

void TIS_DIRECTOR::clear_director()
{
    atom_hash.remove_all();
}



// --- Construction ----------------------------------------------------------------------------

TIS_MANAGER_IMPL::TIS_MANAGER_IMPL()
    : m_is_dat_run(false), m_dtm_persistent_root_node(nullptr), m_voltage(INT_MAX), m_temperature(INT_MAX),
      m_device(nullptr), m_timing_model(DAT_INVALID_MODEL), m_timing_corner(static_cast<DEV_TIMING_MODEL_ENUM>(0)),
      m_lut_input_to_combout_index_delays(nullptr), m_is_delay_map_populated(false),
      m_is_advanced_io_timing_data_loaded(false), m_adjust_tbff(cfg_is_on("TIS_ADJUST_TBFF", false)),
      m_physical_api(nullptr)
{
}

// Delegating first sets the pointers to null and the flags to false before anything is allocated.
// This constructor also creates the LUT-input table, which the default one leaves null; the
// LUT-input methods raise an internal error while it is null.
TIS_MANAGER_IMPL::TIS_MANAGER_IMPL(short node_count) : TIS_MANAGER_IMPL()
{
    const short size = node_count;
    // Must come before the casts: a negative short would turn into a huge std::size_t and the
    // reserve calls would ask for that much.
    TIS_ASSERT(size >= 0);
    m_dtm_nodes.reserve(static_cast<std::size_t>(size));
    m_dtm_node_index.reserve(static_cast<std::size_t>(size));
    m_lut_input_to_combout_index_delays = new TIS_LUT_INPUT_TO_COMBOUT_INDEX_DELAYS();
}

TIS_MANAGER_IMPL::~TIS_MANAGER_IMPL()
{
    // add_dtm_node stores a pointer once however many atoms share it, which is what lets this loop
    // delete every entry without looking for repeats.
    for (DTM_NODE* node : m_dtm_nodes)
        delete node;
    m_dtm_nodes.clear();
    for (DTM_NODE* node : m_read_nodes)
        delete node;
    m_read_nodes.clear();
    delete m_device;
    m_device = nullptr;
    delete m_physical_api;
    m_physical_api = nullptr;
    // The root has its own rule because it may belong to somebody else; the other members freed
    // here are owned by the store.
    delete_root_unless_lent();
    delete m_lut_input_to_combout_index_delays;
    m_lut_input_to_combout_index_delays = nullptr;
}

void TIS_MANAGER_IMPL::delete_root_unless_lent()
{
    // After set_dat_run the tree is only lent, and deleting it here would free nodes its owner
    // still holds. The pointer is dropped in both cases, so a second call does nothing.
    if (!m_is_dat_run)
        delete m_dtm_persistent_root_node;
    m_dtm_persistent_root_node = nullptr;
}



// --- Node registry ---------------------------------------------------------------------------

void TIS_MANAGER_IMPL::add_dtm_node(DTM_NODE* node, unsigned atom_id, TIS_UTIL* util)
{
    // Several atoms may share one node. If node A is added for atom 5 and then for atom 9, the
    // first call stores it at index 0, the second finds 0 again, and both atoms lead to the same
    // entry.
    int index = m_dtm_node_index.find(node);
    if (index < 0)
    {
        // Indexes are ints whose negative values mean absent, so the size has to fit before the
        // cast below.
        TIS_ASSERT(m_dtm_nodes.size() < static_cast<std::size_t>(INT_MAX));
        index = static_cast<int>(m_dtm_nodes.size());
        m_dtm_nodes.push_back(node);
        // The vector and the index must change together: the number stored here is the node's
        // position in m_dtm_nodes.
        m_dtm_node_index.insert(node, index);
    }
    m_tis_director.insert_pair(atom_id, index);
    if (util != nullptr)
        util->set_index(index);
}

DTM_NODE* TIS_MANAGER_IMPL::get_dtm_node(unsigned atom_id) const
{
    const int index = m_tis_director.get_tree_index(atom_id);
    // One test covers an unknown atom (-1) and an index past the end of the vector; both give
    // nullptr.
    if (index < 0 || static_cast<std::size_t>(index) >= m_dtm_nodes.size())
        return nullptr;
    return m_dtm_nodes[static_cast<std::size_t>(index)];
}

int TIS_MANAGER_IMPL::get_tree_index_from_tis_director(unsigned atom_id) const
{
    return m_tis_director.get_tree_index(atom_id);
}

DTM_NODE* TIS_MANAGER_IMPL::get_dtm_node_by_enum(DTM_NODE_ENUM e1, DTM_NODE_ENUM e2, DTM_NODE_ENUM e3,
                                                 DTM_NODE_ENUM e4, DTM_NODE_ENUM e5, DTM_NODE_ENUM e6,
                                                 DTM_NODE_ENUM e7, DTM_NODE_ENUM e8, DTM_NODE_ENUM e9,
                                                 DTM_NODE_ENUM e10) const
{
    // The owner of a lent tree can release it while this store still holds the pointer, so the
    // test comes before the root is handed out or followed.
    if (tis_refuses_released_tree(this))
        return nullptr;
    // An empty path, one whose first step is DTM_NODE_NONE, asks for the root itself, and the
    // answer is null when there is none.
    if (e1 == DTM_NODE_NONE)
        return m_dtm_persistent_root_node;
    if (m_dtm_persistent_root_node == nullptr)
        return nullptr;
    return m_dtm_persistent_root_node->get_node(e1, e2, e3, e4, e5, e6, e7, e8, e9, e10);
}

void TIS_MANAGER_IMPL::clear_dtm_nodes()
{
    tis_debug_printf("TIS_MANAGER deleting all stored DTM_NODEs from last DAT run");
    for (DTM_NODE* node : m_dtm_nodes)
        delete node;
    m_dtm_nodes.clear();
    // The index is keyed by address. If it survived, a new node allocated where a deleted one lay
    // would be taken for that old node and get its stale position instead of being added.
    m_dtm_node_index.clear();
    delete m_device;
    m_device = nullptr;
    // The director holds positions in the vector just emptied; kept, they would lead atoms of the
    // last run to unrelated nodes as soon as the vector filled again.
    m_tis_director.clear_director();
    delete_root_unless_lent();
}

// Derives the index anew from m_dtm_nodes, for use after the vector has changed by a way other
// than add_dtm_node. Since insert keeps the first index of a pointer, a repeated pointer maps to
// its lowest position.
void TIS_MANAGER_IMPL::rebuild_dtm_node_index()
{
    m_dtm_node_index.clear();
    m_dtm_node_index.reserve(m_dtm_nodes.size());
    for (std::size_t i = 0; i < m_dtm_nodes.size(); ++i)
        m_dtm_node_index.insert(m_dtm_nodes[i], static_cast<int>(i));
}

// --- Node index ------------------------------------------------------------------------------

std::size_t TIS_MANAGER_IMPL::NODE_INDEX::home_slot(const DTM_NODE* node, std::size_t mask)
{
    // Nodes are heap blocks: the low bits of their addresses are alike, the product's top bits
    // mix all of them.
    const std::uint64_t bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(node));
    // The mask must be the slot count less one, with the count a power of two. With 16 slots the
    // mask is 15, so bits 32 to 35 of the product choose the slot.
    return static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15ull) >> 32) & mask;
}

// Probes linearly from the home slot, wrapping at the end, until it meets the node or a free slot.
// The loop has no other exit; it ends because insert keeps at least half of the slots free.
int TIS_MANAGER_IMPL::NODE_INDEX::find(const DTM_NODE* node) const
{
    // Without slots the mask would wrap round to the largest std::size_t and the first probe would
    // read outside the vector.
    if (m_slots.empty())
        return -1;
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t i = home_slot(node, mask);; i = (i + 1) & mask)
    {
        const SLOT& slot = m_slots[i];
        // A negative index, not a null node, marks a free slot. Single entries are never removed,
        // so the first free slot proves that the node is not further along.
        if (slot.m_index < 0)
            return -1;
        if (slot.m_node == node)
            return slot.m_index;
    }
}

void TIS_MANAGER_IMPL::NODE_INDEX::insert(const DTM_NODE* node, int index)
{
    // Keeps the table at most half full. With 16 slots the eighth entry still fits (8 * 2 = 16),
    // while the ninth needs 18 and doubles the table to 32.
    if ((m_count + 1) * 2 > m_slots.size())
        grow(std::max<std::size_t>(16, m_slots.size() * 2));
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t i = home_slot(node, mask);; i = (i + 1) & mask)
    {
        SLOT& slot = m_slots[i];
        if (slot.m_index < 0)
        {
            slot = SLOT{node, index};
            ++m_count;
            return;
        }
        // A node already present keeps its first index; the new one is ignored and m_count stays
        // as it is.
        if (slot.m_node == node)
            return;
    }
}

void TIS_MANAGER_IMPL::NODE_INDEX::reserve(std::size_t count)
{
    std::size_t slot_count = 16;
    // Finds the smallest power of two, from 16 up, with two slots for each entry: a count of 20
    // needs 40 and gives 64. That many entries then go in without another grow.
    while (slot_count < count * 2)
        slot_count *= 2;
    // Only ever enlarges; a table that is already big enough is left alone.
    if (slot_count > m_slots.size())
        grow(slot_count);
}

void TIS_MANAGER_IMPL::NODE_INDEX::clear()
{
    m_slots.clear();
    m_count = 0;
}

void TIS_MANAGER_IMPL::NODE_INDEX::grow(std::size_t slot_count)
{
    std::vector<SLOT> old(slot_count, SLOT{nullptr, -1});
    // After the swap m_slots is the new, free table and old holds the previous entries, which must
    // be placed again because their slots depend on the mask.
    old.swap(m_slots);
    // insert counts each entry again, so the count starts from zero. Both callers at least double
    // a table that has slots, so these inserts do not call grow in turn.
    m_count = 0;
    for (const SLOT& slot : old)
        if (slot.m_index >= 0)
            insert(slot.m_node, slot.m_index);
}

int TIS_MANAGER_IMPL::dump_dtm_nodes(std::ostream& out, short indent) const
{
    // Nodes copied from a lent tree link to its nodes, which a dump names.
    if (tis_refuses_released_tree(this))
        return 0;
    for (std::size_t i = 0; i < m_dtm_nodes.size(); ++i)
    {
        for (short tab = 0; tab < indent; ++tab)
            out << "\t";
        out << "timing node " << i << ":\n";
        // A null entry still gets its heading and counts in the result, so the printed numbers
        // stay equal to the positions in m_dtm_nodes.
        if (m_dtm_nodes[i] != nullptr)
            m_dtm_nodes[i]->dump(out, indent, 1000, 1000);
        out << "\n";
    }
    return static_cast<int>(m_dtm_nodes.size());
}

// --- Device and environment ------------------------------------------------------------------

void TIS_MANAGER_IMPL::set_device(TIS_DEVICE* device)
{
    // The store owns the device. Setting the same one again must not delete it, or m_device would
    // be left pointing to freed memory; setting null simply drops the current one.
    if (device != m_device)
        delete m_device;
    m_device = device;
}

void TIS_MANAGER_IMPL::dump_device(std::ostream& out) const
{
    if (m_device != nullptr)
        m_device->dump_tis_utils(out);
}

void TIS_MANAGER_IMPL::set_timing_model(dat_timing_models model)
{
    // The range test relies on the enumerators running upwards from DAT_INVALID_MODEL to
    // DAT_TIMING_MODEL_TYPICAL. The invalid model itself is accepted, so a store can be set back
    // to having none.
    if (model < DAT_INVALID_MODEL || model > DAT_TIMING_MODEL_TYPICAL)
        TIS_INTERNAL_ERROR("Unknown DAT_TIMING_MODEL");
    m_timing_model = model;
}

void TIS_MANAGER_IMPL::set_timing_corner(DEV_TIMING_MODEL_ENUM corner)
{
    // A value outside the enumeration is reported and the former corner stays in force, whereas an
    // unknown timing model raises an internal error.
    if (!tis_is_translator_value(corner, &dstr_is_valid_dev_timing_model_enum))
    {
        tis_post_msg(tis_create_timing_corner_refused_msg(static_cast<int>(corner), "set_timing_corner"));
        return;
    }
    m_timing_corner = corner;
}

void TIS_MANAGER_IMPL::set_dat_run(DTM_NODE* root)
{
    m_is_dat_run = true;
    m_dtm_persistent_root_node = root;
    // The serial is noted while the tree is known to be loaded, for comparison later on. Zero
    // stands for no root, and is_lent_root_released then has nothing to compare.
    m_lent_root_serial = root != nullptr ? DMGR_UTILITY::get_loaded_tree_serial(root) : 0;
}

bool TIS_MANAGER_IMPL::is_lent_root_released() const
{
    // Compares serials and not just pointers, since a later tree may be loaded at the same
    // address. A root that was not lent, or whose noted serial is 0, is not reported as released.
    return m_is_dat_run && m_lent_root_serial != 0 &&
           DMGR_UTILITY::get_loaded_tree_serial(m_dtm_persistent_root_node) != m_lent_root_serial;
}

void TIS_MANAGER_IMPL::load_advanced_io_timing_data()
{
    if (m_is_advanced_io_timing_data_loaded)
        return;
    SIN_DB_MANAGER* sin_db_manager = sin_get_db_manager(nullptr, false);
    TIS_ASSERT(sin_db_manager != NULL);
    SIN_PROCESS_MODEL* process_model = sin_allocate_process_model(m_timing_model, m_timing_corner);
    TIS_ASSERT(process_model != NULL);
    SIN_SIMULATION_MANAGER* sin_manager = sin_db_manager->get_simulation_manager(process_model);
    // The process model serves only to look up the simulation manager, so it is destroyed as soon
    // as the lookup is over; the manager found is used after that.
    SIN_FACTORY::destroy(process_model);
    TIS_ASSERT(sin_manager != NULL);
    sin_manager->load();
    // Set last, once load() has returned; from here on further calls return at once until the data
    // are unloaded.
    m_is_advanced_io_timing_data_loaded = true;
}

void TIS_MANAGER_IMPL::unload_advanced_io_timing_data()
{
    if (!m_is_advanced_io_timing_data_loaded)
        return;
    // The manager is found again from the current model and corner, so these have to be the pair
    // that was in force at load time.
    SIN_PROCESS_MODEL* process_model = sin_allocate_process_model(m_timing_model, m_timing_corner);
    TIS_ASSERT(process_model != NULL);
    sin_unload_manager(process_model);
    SIN_FACTORY::destroy(process_model);
    m_is_advanced_io_timing_data_loaded = false;
}

// --- Hard-block physical timing --------------------------------------------------------------

bool TIS_MANAGER_IMPL::is_bcm_flow_enabled(bool post_fit) const
{
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    if (device == nullptr || device->get_basic_info() == nullptr)
        return false;
    // Static, so the switch is read once, on the first call that gets past the device test. The
    // two switches at the end of the method are asked on every call.
    static const bool use_zv_bcm_timing_flow = cfg_is_on_once("tis_use_zv_bcm_timing_flow", true);
    switch (static_cast<int>(device->get_basic_info()->get_family_enum()))
    {
    case 51:
    case 8:
    case 9:
        break;
    case 18:
    case 12:
        if (!use_zv_bcm_timing_flow)
            return false;
        break;
    default:
        return false;
    }
    // Before the fit two switches must be on, this one and the general one below; after the fit
    // the general one alone decides.
    if (!post_fit && !cfg_is_on("TIS_ENABLE_PREFIT_BCM_TIMING_FLOW", true))
        return false;
    return cfg_is_on("TIS_ENABLE_BCM_TIMING_FLOW", true);
}

// Notes which design, model, corner, voltage and temperature the coming results belong to and
// counts the run. Both annotation methods call it after their gates and before any work, so a
// refused request leaves the last record as it was.
void TIS_MANAGER_IMPL::note_computed()
{
    std::uint64_t design[2] = {0, 0};
    tis_open_design_digest(design);
    tis_pair_digest(design, m_timing_model, m_timing_corner, m_computed_for);
    m_computed_voltage = m_voltage;
    m_computed_temperature = m_temperature;
    ++m_computation_count;
}

namespace
{
// A store without a timing corner has no hard-block timing data of its corner to annotate from.
bool tis_refuses_store_without_corner(DEV_TIMING_MODEL_ENUM corner, const char* request)
{
    // The result reads the other way round from the test: true means refused, with the message
    // naming the request already posted.
    if (tis_is_timing_corner(corner))
        return false;
    tis_post_msg(tis_create_timing_corner_refused_msg(static_cast<int>(corner), request));
    return true;
}
}  // namespace

bool TIS_MANAGER_IMPL::annotate_bcm_netlist(CDB_CHIP_DB_ENTRY* chip_entry, bool post_fit)
{
    // The order matters: when the flow is off for this device the corner is not looked at, so no
    // message about it is posted.
    if (!is_bcm_flow_enabled(post_fit) || tis_refuses_store_without_corner(m_timing_corner, "annotate_bcm_netlist"))
        return false;
    note_computed();
    // Created by whichever annotation method runs first and kept for later ones, with the model
    // and corner of that moment. Until then the delay queries below return false.
    if (m_physical_api == nullptr)
        m_physical_api = new TIS_PHYSICAL_TIMING_API(this, m_timing_model, m_timing_corner);
    return m_physical_api->annotate_bcm_netlist(chip_entry, post_fit);
}

bool TIS_MANAGER_IMPL::incremental_annotate_timing(CDB_CHIP_DB_ENTRY* chip_entry,
                                                   const std::list<CDB_ATOM_NODE*>& atoms, bool post_fit)
{
    if (!is_bcm_flow_enabled(post_fit) ||
        tis_refuses_store_without_corner(m_timing_corner, "incremental_annotate_timing"))
        return false;
    note_computed();
    if (m_physical_api == nullptr)
        m_physical_api = new TIS_PHYSICAL_TIMING_API(this, m_timing_model, m_timing_corner);
    TIS_U2B_PROXY proxy(chip_entry, post_fit);
    m_physical_api->incremental_annotate_timing(&proxy, atoms.begin(), atoms.end(), post_fit ? 0 : 1);
    // True says that the annotation was run, not that each atom in the list received delays.
    return true;
}

bool TIS_MANAGER_IMPL::is_bcm_flow_supported(CDB_ATOM_NODE* atom) const
{
    if (m_physical_api == nullptr || atom == nullptr)
        return false;
    const TIS_PHYSICAL_TIMING_DELAY_CACHE* cache = m_physical_api->get_delay_cache();
    // An atom counts as supported when the cache holds arcs under its id, so the answer depends on
    // what has been annotated.
    return cache != nullptr && cache->m_cell_arcs.find(static_cast<unsigned>(atom->get_id())) != nullptr;
}

bool TIS_MANAGER_IMPL::is_re_bcm_flow_supported(unsigned gid) const
{
    if (m_physical_api == nullptr || gid == 0xFFFFFFFFu)
        return false;
    const TIS_PHYSICAL_TIMING_DELAY_CACHE* cache = m_physical_api->get_delay_cache();
    if (cache == nullptr)
        return false;
    // The map stores pointers, and find returns the address of the stored one. Both levels are
    // tested because an entry may exist with a null pointer in it.
    TAPI_TIMING_EDGE_DELAYS* const* delays = cache->m_re_delay_db.find(gid);
    return delays != nullptr && *delays != nullptr;
}

bool TIS_MANAGER_IMPL::get_cell_delay(TAPI_TIMING_EDGE_DELAYS* delays, CDB_ATOM_NODE* atom, const DB_PORT_ID& from,
                                      const DB_PORT_ID& to) const
{
    if (m_physical_api == nullptr || atom == nullptr)
        return false;
    return m_physical_api->get_cell_delay(delays, atom, from, to);
}

bool TIS_MANAGER_IMPL::get_re_delay(unsigned gid, TAPI_TIMING_EDGE_DELAYS* delays) const
{
    if (m_physical_api == nullptr)
        return false;
    const TIS_PHYSICAL_TIMING_DELAY_CACHE* cache = m_physical_api->get_delay_cache();
    if (cache == nullptr)
        return false;
    const bool found = cache->get_re_delay(gid, delays);
    // The edges are merged only on a hit, since after a miss there are no delays to merge.
    if (found)
        tis_merge_edge_delays_by_output_edge(delays);
    return found;
}

bool TIS_MANAGER_IMPL::get_cell_arcs(unsigned atom_id, std::vector<TAPI_TIMING_EDGE_ARC>& arcs) const
{
    if (m_physical_api == nullptr)
        return false;
    const TIS_PHYSICAL_TIMING_DELAY_CACHE* cache = m_physical_api->get_delay_cache();
    return cache != nullptr && cache->get_cell_arcs(atom_id, arcs);
}

// --- Interconnect RC parameters --------------------------------------------------------------

namespace
{
// The override switches of the RC model, read once.  A value that cannot serve (an override
// that is not positive, a spacing factor below 1 other than -1, or one whose spacing the
// model's tables do not cover) is refused with one warning and the timing model's value is used.
struct TIS_RC_SWITCHES
{
    bool override_rc_model;
    int max_r;
    int max_c;
    int min_r;
    int min_c;
    // The four valid flags are also true while the override is off; they say only that no value
    // was refused, so override_rc_model has to be tested first.
    bool max_r_valid;
    bool max_c_valid;
    bool min_r_valid;
    bool min_c_valid;
    // Either -1, for no override, or a spacing in hundredths: 150 stands for 1.5.
    int spacing_factor_max;
    int spacing_factor_min;
};

void refuse_switch(const char* key, int value)
{
    MSG_W* msg = tis_create_ignored_switch_value_msg(key, value);
    msg->post();
    delete msg;
}

bool positive_override(bool override_on, const char* key, int value)
{
    // With the override off, the default of 0 passes without a warning. With it on, a value of 0
    // or below is reported and marked unusable.
    if (!override_on || value > 0)
        return true;
    refuse_switch(key, value);
    return false;
}

int spacing_factor(const char* key)
{
    const int factor = cfg_get_int_value(key, -1);
    if (factor == -1 || factor >= 1)
        return factor;
    refuse_switch(key, factor);
    return -1;
}

TIS_RC_SWITCHES read_rc_switches()
{
    TIS_RC_SWITCHES sw;
    sw.override_rc_model = cfg_is_on("tis_override_rc_model", false);
    sw.max_r = cfg_get_int_value("tis_override_rc_model_max_r", 0);
    sw.max_c = cfg_get_int_value("tis_override_rc_model_max_c", 0);
    sw.min_r = cfg_get_int_value("tis_override_rc_model_min_r", 0);
    sw.min_c = cfg_get_int_value("tis_override_rc_model_min_c", 0);
    sw.max_r_valid = positive_override(sw.override_rc_model, "tis_override_rc_model_max_r", sw.max_r);
    sw.max_c_valid = positive_override(sw.override_rc_model, "tis_override_rc_model_max_c", sw.max_c);
    sw.min_r_valid = positive_override(sw.override_rc_model, "tis_override_rc_model_min_r", sw.min_r);
    sw.min_c_valid = positive_override(sw.override_rc_model, "tis_override_rc_model_min_c", sw.min_c);
    sw.spacing_factor_max = spacing_factor("tis_rc_spacing_override_factor_max_timing");
    sw.spacing_factor_min = spacing_factor("tis_rc_spacing_override_factor_min_timing");
    return sw;
}

const TIS_RC_SWITCHES& rc_switches()
{
    // A function-local static is initialised once even when threads race for it, so each refused
    // value is warned of once and later configuration changes are not seen.
    static const TIS_RC_SWITCHES switches = read_rc_switches();
    return switches;
}

constexpr DTM_ENUM SPACING_MULTIPLE_ENUM = static_cast<DTM_ENUM>(674);
constexpr DTM_NODE_ENUM SPACING_NODE_ENUM = static_cast<DTM_NODE_ENUM>(362);
constexpr DTM_NODE_ENUM SPACING_STEP_NODE_ENUM = static_cast<DTM_NODE_ENUM>(363);
constexpr DTM_ENUM RESISTANCE_ENUM = static_cast<DTM_ENUM>(1057);
constexpr DTM_ENUM M5_CAPACITANCE_ENUM = static_cast<DTM_ENUM>(1058);
constexpr DTM_ENUM M6_CAPACITANCE_ENUM = static_cast<DTM_ENUM>(1059);

// The two points of a spacing table around a spacing: indexes lo - 1 and hi - 1, lo and hi the
// floor and ceiling of spacing / step.
struct TIS_SPACING_POINTS
{
    float step;
    int lo;
    int hi;
    int data_point1;
    int data_point2;
};

TIS_SPACING_POINTS spacing_points(const DTM_NODE* root, DTM_ENUM data_enum, float spacing)
{
    TIS_SPACING_POINTS points;
    points.step = static_cast<float>(root->get_node_float(data_enum, SPACING_STEP_NODE_ENUM));
    // Steps of the table are 1 .. 64 (indexes 0 .. 63); a quotient outside names no point.
    const double quotient = static_cast<double>(spacing / points.step);
    // Tested before the casts below, because converting a NaN, an infinity or a huge quotient to
    // int is undefined; a step of zero is caught here too.
    const bool in_table = std::isfinite(quotient) && quotient >= 0.0 && quotient <= 65.0;
    points.lo = in_table ? static_cast<int>(std::floor(quotient)) : 0;
    points.hi = in_table ? static_cast<int>(std::ceil(quotient)) : 0;
    points.data_point1 = root->get_node_delay(data_enum, DTM_NODE::get_dtm_enum_for_index(points.lo - 1));
    points.data_point2 = root->get_node_delay(data_enum, DTM_NODE::get_dtm_enum_for_index(points.hi - 1));
    return points;
}

// Whether the model's three spacing tables serve the spacing (an override factor must lead to
// one they do).
bool spacing_in_tables(const DTM_NODE* root, float spacing)
{
    // Written as a negation so that a NaN fails as well. The limit is the one
    // get_rc_value_based_on_spacing asserts.
    if (!(spacing > 0.99))
        return false;
    // All three tables have to serve, since get_interconnect_parameter reads all of them whichever
    // parameter is asked for.
    for (DTM_ENUM data_enum : {RESISTANCE_ENUM, M5_CAPACITANCE_ENUM, M6_CAPACITANCE_ENUM})
    {
        const TIS_SPACING_POINTS points = spacing_points(root, data_enum, spacing);
        if (points.data_point1 == DTM_ILLEGAL_DELAY || points.data_point2 == DTM_ILLEGAL_DELAY)
            return false;
    }
    return true;
}

// The spacing of an override factor when the model's tables serve it, else the model's own
// spacing; an unusable factor is refused with one warning for the process.
float overridden_spacing(const DTM_NODE* root, int factor, const char* key, std::atomic<bool>& refused,
                         float model_spacing)
{
    if (factor == -1)
        return model_spacing;
    const float spacing = static_cast<float>(factor) / 100.0f;
    if (spacing_in_tables(root, spacing))
        return spacing;
    // exchange returns the former value, so only one caller sees false and posts the warning, even
    // with several threads here at once.
    if (!refused.exchange(true))
        refuse_switch(key, factor);
    return model_spacing;
}
}  // namespace

float TIS_MANAGER_IMPL::get_interconnect_parameter(tis_interconnect_parameters kind) const
{
    const TIS_RC_SWITCHES& sw = rc_switches();
    const bool fast = m_timing_model == DAT_TIMING_MODEL_FAST;
    if (sw.override_rc_model)
    {
        const bool resistance = kind == TIS_INTERCONNECT_RESISTANCE;
        // Only the value behind the requested kind has to be valid. A refused resistance goes on
        // to the tables while the capacitances still come from their override.
        const bool valid = resistance ? (fast ? sw.min_r_valid : sw.max_r_valid)
                                      : (fast ? sw.min_c_valid : sw.max_c_valid);
        if (valid)
        {
            const float r = static_cast<float>(fast ? sw.min_r : sw.max_r);
            const float c = static_cast<float>(fast ? sw.min_c : sw.max_c);
            // The switches have one capacitance for both metal layers, so c is passed twice.
            const float result_parameter = get_parameter_based_on_interconnect_enum(kind, r, c, c);
            TIS_ASSERT(result_parameter > 0.0f);
            return result_parameter;
        }
    }
    // Placed after the override branch, which needs no tree and so still answers when the lent one
    // is gone.
    if (tis_refuses_released_tree(this))
        return static_cast<float>(DTM_ILLEGAL_FLOAT);
    const DTM_NODE* dtm_root_node = m_dtm_persistent_root_node;
    TIS_ASSERT(dtm_root_node != NULL);
    static std::atomic<bool> max_factor_refused(false);
    static std::atomic<bool> min_factor_refused(false);
    float spacing;
    if (fast)
    {
        spacing = overridden_spacing(
            dtm_root_node, sw.spacing_factor_min, "tis_rc_spacing_override_factor_min_timing", min_factor_refused,
            static_cast<float>(dtm_root_node->get_node_float(SPACING_MULTIPLE_ENUM, SPACING_NODE_ENUM, DTM_MT_MIN)));
    }
    else
    {
        spacing = overridden_spacing(
            dtm_root_node, sw.spacing_factor_max, "tis_rc_spacing_override_factor_max_timing", max_factor_refused,
            static_cast<float>(dtm_root_node->get_node_float(SPACING_MULTIPLE_ENUM, SPACING_NODE_ENUM)));
    }
    const float interconnect_resistance = get_rc_value_based_on_spacing(RESISTANCE_ENUM, spacing);
    const float interconnect_m5_capacitance = get_rc_value_based_on_spacing(M5_CAPACITANCE_ENUM, spacing);
    const float interconnect_m6_capacitance = get_rc_value_based_on_spacing(M6_CAPACITANCE_ENUM, spacing);
    TIS_ASSERT(interconnect_resistance > 0);
    TIS_ASSERT(interconnect_m5_capacitance > 0);
    TIS_ASSERT(interconnect_m6_capacitance > 0);
    const float result_parameter = get_parameter_based_on_interconnect_enum(
        kind, interconnect_resistance, interconnect_m5_capacitance, interconnect_m6_capacitance);
    TIS_ASSERT(result_parameter > 0.0f);
    return result_parameter;
}

// Scales the whole numbers of the tables and switches: a resistance of 250 becomes 2.5e-7, a
// capacitance of 200 becomes 2e-10.
float TIS_MANAGER_IMPL::get_parameter_based_on_interconnect_enum(tis_interconnect_parameters kind, float resistance,
                                                                 float m5_capacitance, float m6_capacitance) const
{
    switch (kind)
    {
    case TIS_INTERCONNECT_RESISTANCE:
        return static_cast<float>(resistance * 1e-9);
    case TIS_INTERCONNECT_M5_CAPACITANCE:
        return static_cast<float>(m5_capacitance * 1e-12);
    case TIS_INTERCONNECT_M6_CAPACITANCE:
        return static_cast<float>(m6_capacitance * 1e-12);
    }
    TIS_INTERNAL_ERROR("Unknown interconnect parameter used");
}

float TIS_MANAGER_IMPL::get_rc_value_based_on_spacing(DTM_ENUM data_enum, float spacing_multiple_vs_minimum) const
{
    TIS_ASSERT(spacing_multiple_vs_minimum > 0.99);
    const DTM_NODE* dtm_root_node = m_dtm_persistent_root_node;
    TIS_ASSERT(dtm_root_node != NULL);
    const TIS_SPACING_POINTS points = spacing_points(dtm_root_node, data_enum, spacing_multiple_vs_minimum);
    const float step = points.step;
    const int lo = points.lo;
    const int hi = points.hi;
    const int data_point1 = points.data_point1;
    const int data_point2 = points.data_point2;
    TIS_ASSERT(data_point1 != DTM_ILLEGAL_DELAY);
    TIS_ASSERT(data_point2 != DTM_ILLEGAL_DELAY);
    // A spacing exactly on a table step needs no interpolation, and the divisor below would be
    // zero.
    if (lo == hi)
        return static_cast<float>(data_point1);
    // Interpolates between the two points. With step 0.5 and spacing 1.25 the quotient is 2.5, so
    // lo is 2 and hi is 3; the fraction is (1.25 - 1.0) / 0.5 = 0.5, and points of 100 and 81 give
    // 90.5, cut to 90 below.
    const float value = static_cast<float>(data_point1) +
                        (spacing_multiple_vs_minimum - static_cast<float>(lo) * step) /
                            (static_cast<float>(hi - lo) * step) * static_cast<float>(data_point2 - data_point1);
    return std::trunc(value);
}

// --- LUT-input delays ------------------------------------------------------------------------

void TIS_MANAGER_IMPL::populate_lut_input_to_combout_index_delays(DTM_NODE* lcell_comb_node)
{
    if (m_lut_input_to_combout_index_delays == nullptr)
        TIS_INTERNAL_ERROR("Array not initialized yet!");
    m_lut_input_to_combout_index_delays->populate(lcell_comb_node);
}

int TIS_MANAGER_IMPL::get_lut_input_to_combout_index_delay(DB_INPUT_PORT_TYPE port, int index,
                                                           DTM_NODE_ENUM min_max, DTM_NODE_ENUM input_condition,
                                                           DTM_NODE_ENUM output_condition) const
{
    if (m_lut_input_to_combout_index_delays == nullptr)
        TIS_INTERNAL_ERROR("Array not initialized yet!");
    return m_lut_input_to_combout_index_delays->get_delay(port, index, min_max, input_condition, output_condition);
}

// --- Clears ----------------------------------------------------------------------------------

void TIS_MANAGER_IMPL::clear_re_delays()
{
    tis_debug_printf("TIS_MANAGER deleting all stored RE delays from last DAT run");
    m_re_delays.clear();
}
