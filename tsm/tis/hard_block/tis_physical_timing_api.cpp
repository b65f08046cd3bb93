// The physical timing interface: its life, set-up, timing corners, task-list runner, queries
// and services for the annotators; and the per-run proxy of the chip's block data.
#include "tis_physical_timing_api.h"

#include <bitset>
#include <cctype>
#include <cstring>
#include <memory>
#include <new>
#include <optional>

#include "astr_names.h"
#include "cfg.h"
#include "dev_die_info.h"
#include "dev_operating_conditions.h"
#include "dev_part_manager.h"
#include "dmgr_utility.h"
#include "dygr.h"
#include "gen.h"
#include "ombrel_internal_error.h"
#include "suite_block_free_list.h"
#include "tis_common.h"
#include "tis_manager_impl.h"
#include "tis_term_uncertainty.h"
#include "u2b_translator.h"

namespace
{
// Gives family 0 when there is no current device or it has no basic info, so a caller can compare
// the result without testing pointers first.
DEV_FAMILY_ENUM current_family()
{
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    return device != nullptr && device->get_basic_info() != nullptr ? device->get_basic_info()->get_family_enum()
                                                                     : static_cast<DEV_FAMILY_ENUM>(0);
}

bool is_family(DEV_FAMILY_ENUM family, std::initializer_list<int> families)
{
    for (int f : families)
        if (static_cast<int>(family) == f)
            return true;
    return false;
}

// Starts at 1 because a thread's t_share_run starts at 0: a thread that has taken no share yet can
// therefore match no run.
std::atomic<std::uint64_t> s_next_share_run{1};
// The share that the current thread took last, and the object it took it from.
thread_local std::uint64_t t_share_run = 0;
// Valid only while t_share_run equals the run asked for. The pointer is left as it is when a run
// ends, so it must not be used without that comparison.
thread_local TIS_ANNOTATION_SHARE* t_share = nullptr;

// The DQS I/O-register netlist types, which always take their block from the configuration.
bool is_ioreg_dqs_type(int netlist_type)
{
    return netlist_type == 119 || netlist_type == 120 || netlist_type == 148 || netlist_type == 149;
}
}  // namespace

// --- Record blocks -------------------------------------------------------------------------

namespace
{
// Made before any code runs and never destroyed (a run may end after the process's other
// statics); the blocks it keeps stay until the process ends.
constinit SUITE_BLOCK_FREE_LIST<TIS_RECORD_BLOCK_POOL::BLOCK_BYTES, TIS_RECORD_BLOCK_POOL::ALIGNMENT,
                                TIS_RECORD_BLOCK_POOL::MAX_KEPT_BYTES / TIS_RECORD_BLOCK_POOL::BLOCK_BYTES>
    s_record_blocks;
}  // namespace

void* TIS_RECORD_BLOCK_POOL::take()
{
    return s_record_blocks.take();
}

void TIS_RECORD_BLOCK_POOL::give_back(void* block)
{
    s_record_blocks.give_back(block);
}

// --- Proxy ---------------------------------------------------------------------------------

TIS_U2B_PROXY::TIS_U2B_PROXY(CDB_CHIP_DB_ENTRY* chip_entry, bool post_fit)
    : m_chip_entry(chip_entry), m_is_post_fit(post_fit), m_owns_u2b_config_db(false),
      m_saved_next_atom_id(CDB_ATOM_NODE::s_next_id), m_u2b_config_db(nullptr), m_bcm_netlist(nullptr)
{
    // Without a chip both pointers stay null: get_block_index then gives -1 and get_bcm_content
    // has to translate the atom by itself.
    if (chip_entry == nullptr)
        return;
    const DEV_FAMILY_ENUM family = current_family();
    const CDB_ATOM_NETLIST* netlist = chip_entry->get_atom_netlist();
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    const DEV_DIE_INFO* die = device != nullptr ? device->get_die_info() : nullptr;
    m_u2b_config_db = chip_entry->get_u2b_config_db();
    const bool ioreg_family = is_family(family, {8, 18, 12});
    // A configuration database of the chip itself is only brought up to date here and stays the
    // chip's. The DQS part waits for fpp_has_run, while the M10K part is done either way.
    if (m_u2b_config_db != nullptr && ioreg_family)
    {
        if (m_u2b_config_db->fpp_has_run())
            m_u2b_config_db->synch_up_ioregdqs_configs(netlist, die);
        m_u2b_config_db->synch_up_m10k_configs(netlist);
    }
    else if (m_u2b_config_db == nullptr && post_fit && (ioreg_family || is_family(family, {51})))
    {
        // Made only for a post-fit run of the listed families whose chip has no database. The
        // proxy owns this one, and m_owns_u2b_config_db makes the destructor delete it.
        m_u2b_config_db = new U2B_CONFIG_DB();
        m_owns_u2b_config_db = true;
        if (ioreg_family)
            m_u2b_config_db->synch_up_ioregdqs_configs(netlist, die);
        m_u2b_config_db->synch_up_pll_configs(netlist, die);
    }
    m_bcm_netlist = chip_entry->get_bcm_netlist();
    // Read again after the synchronisation above, so that the destructor goes back to the counter
    // as it stands now and not to the value from the initializer list.
    m_saved_next_atom_id = CDB_ATOM_NODE::s_next_id;
}

TIS_U2B_PROXY::~TIS_U2B_PROXY()
{
    // Translations may draw atom ids, so the counter goes back to its value at construction, but
    // only when this proxy made contents. The reset also covers ids drawn by others since then, so
    // atoms meant to outlive the proxy should not be created during its life.
    if (!m_created_bcm_contents.empty())
        CDB_ATOM_NODE::reset_next_id(m_saved_next_atom_id);
    for (U2B_BCM_CONTENT* content : m_created_bcm_contents)
        delete content;
    if (m_owns_u2b_config_db)
        delete m_u2b_config_db;
}

U2B_BCM_CONTENT* TIS_U2B_PROXY::get_bcm_content(const CDB_ATOM_NODE* atom, U2B_ATOM_CONTENT& atoms, int netlist_type)
{
    // The other form either points block_atoms at the netlist's own list and leaves `atoms` alone,
    // or fills `atoms` and leaves the pointer null. Copying in the first case gives this form's
    // caller the list in `atoms` both ways.
    const U2B_ATOM_CONTENT* block_atoms = nullptr;
    U2B_BCM_CONTENT* content = get_bcm_content(atom, block_atoms, atoms, netlist_type);
    if (block_atoms != nullptr)
        atoms = *block_atoms;
    return content;
}

int TIS_U2B_PROXY::get_block_index(const CDB_ATOM_NODE* atom) const
{
    return get_block_index(static_cast<unsigned>(atom->get_id()));
}

int TIS_U2B_PROXY::get_block_index(unsigned atom_id) const
{
    // -1 stands both for an atom without a block and for a chip without block netlist, so an index
    // other than -1 from here implies that m_bcm_netlist exists.
    return m_bcm_netlist != nullptr ? m_bcm_netlist->get_index(atom_id) : -1;
}

const U2B_ATOM_CONTENT* TIS_U2B_PROXY::get_block_atoms(int block_index) const
{
    const auto index = static_cast<std::size_t>(block_index);
    // The test for -1 has to come first: the converted index is then a huge number, and
    // m_bcm_netlist may be null. A block whose content is null counts as having no atoms to offer.
    if (block_index == -1 || m_bcm_netlist->get_bcm_info()[index] == nullptr)
        return nullptr;
    return &m_bcm_netlist->get_atom_info()[index];
}

U2B_BCM_CONTENT* TIS_U2B_PROXY::get_bcm_content(const CDB_ATOM_NODE* atom, const U2B_ATOM_CONTENT*& block_atoms,
                                                U2B_ATOM_CONTENT& atoms, int netlist_type)
{
    return get_bcm_content(atom, get_block_index(atom), block_atoms, atoms, netlist_type);
}

// Takes the block index from the caller, so one that has looked it up already does not pay for a
// second search. The index must come from get_block_index of the same atom, or be -1.
U2B_BCM_CONTENT* TIS_U2B_PROXY::get_bcm_content(const CDB_ATOM_NODE* atom, int index,
                                                const U2B_ATOM_CONTENT*& block_atoms, U2B_ATOM_CONTENT& atoms,
                                                int netlist_type)
{
    // A null block_atoms tells the caller to read the atoms from `atoms`; it is set only on the
    // path that returns the netlist's stored block.
    block_atoms = nullptr;
    U2B_BCM_CONTENT* found = nullptr;
    if (index != -1)
    {
        found = m_bcm_netlist->get_bcm_info()[static_cast<std::size_t>(index)];
        // A DQS I/O-register type goes on to the configuration even when a stored block exists.
        // `found` keeps that block as the fallback should the translation yield nothing.
        if (found != nullptr && !is_ioreg_dqs_type(netlist_type))
        {
            block_atoms = &m_bcm_netlist->get_atom_info()[static_cast<std::size_t>(index)];
            return found;
        }
    }

    // The configuration, when there is one, decides which atoms form the block; without one the
    // block is the single atom asked for.
    const U2B_CONFIG* config = m_u2b_config_db != nullptr ? m_u2b_config_db->lookup_config(atom) : nullptr;
    std::unique_ptr<U2B_CONFIG_WV_LUTRAM> lutram;
    atoms.clear();
    if (config != nullptr)
    {
        if (!config->get_atoms_in_config(atoms))
            TIS_INTERNAL_ERROR("retrieved_atoms_from_config");
    }
    else
    {
        constexpr int WOLMERKV_LUTRAM = 190;
        if (atom->get_atom_type() == WOLMERKV_LUTRAM)
        {
            // The slice ports of a LUTRAM without configuration of its own.
            lutram = std::make_unique<U2B_CONFIG_WV_LUTRAM>();
            // `config` will only borrow this object, which is why its owning pointer is declared
            // at function level: it has to live until translate() below has returned.
            lutram->add_atom_to_config(atom, 0);
            // The two arrays are paired by position: 35 goes with 6, 36 with 3, 41 with 2, 43 with
            // 1, 42 with 4 and 6 with 5. An entry added to one needs its partner in the other, and
            // the loop bound of 6 must follow.
            const int input_ports[] = {35, 36, 41, 43, 42, 6};
            const int slice_ports[] = {6, 3, 2, 1, 4, 5};
            for (std::size_t i = 0; i < 6; ++i)
                lutram->set_input_port(input_ports[i], slice_ports[i]);
            lutram->set_data_output_port(0, 0);
            lutram->set_data_output_port(6, 1);
            config = lutram.get();
        }
        atoms.push_back(atom);
    }

    U2B_BCM_CONTENT* translated = nullptr;
    if (const std::unique_ptr<U2B_TRANSLATOR> translator{U2B_TRANSLATOR_FACTORY::get_translator(atoms, config)})
    {
        // Types 129 and 165 are translated only from a configuration. Without one they end in a
        // null result, because a stored block of these types would have been returned further up.
        if ((netlist_type != 129 && netlist_type != 165) || config != nullptr)
            translated = translator->translate();
    }
    // No translator or no translation: the result is the stored block of a DQS type, or null. In
    // the DQS case block_atoms stays null and the atoms are those gathered above, not the
    // netlist's list.
    if (translated == nullptr)
        return found;
    // The proxy owns each translated content, so the pointer is good only as long as the proxy
    // lives. The list grows without a lock, so calls that may translate must not run at the same
    // time on one proxy.
    m_created_bcm_contents.push_back(translated);
    return translated;
}

// --- Interface -----------------------------------------------------------------------------

TIS_PHYSICAL_TIMING_API::TIS_PHYSICAL_TIMING_API() : TIS_PHYSICAL_TIMING_API(nullptr, DAT_INVALID_MODEL,
                                                                           static_cast<DEV_TIMING_MODEL_ENUM>(0))
{
}

// The manager is borrowed and is not deleted by the destructor. The netlist manager and the delay
// cache start null; initialize_transient_info makes them.
TIS_PHYSICAL_TIMING_API::TIS_PHYSICAL_TIMING_API(TIS_MANAGER_IMPL* manager, dat_timing_models model,
                                                 DEV_TIMING_MODEL_ENUM corner)
    : m_bcm_timing_netlist_manager(nullptr), m_translator_manager(nullptr), m_dump_debug_info(false),
      m_dump_debug_dot(false), m_transient_info_initialized(false), m_timing_model(model), m_timing_corner(corner),
      m_delay_cache(nullptr), m_manager_impl(manager)
{
}

TIS_PHYSICAL_TIMING_API::~TIS_PHYSICAL_TIMING_API()
{
    // Entries are null for types whose annotator was not made, which delete accepts. The
    // translator manager is not deleted here, as it is obtained from a shared accessor and not
    // created by this object.
    for (TIS_PHYSICAL_TIMING_ANNOTATOR* annotator : m_block_annotators)
        delete annotator;
    m_block_annotators.clear();
    delete m_bcm_timing_netlist_manager;
    delete m_delay_cache;
}

bool TIS_PHYSICAL_TIMING_API::annotate_bcm_netlist(CDB_CHIP_DB_ENTRY* chip_entry, bool post_fit)
{
    // Has to outlive annotate_timing, since the contents it translates are deleted with it.
    TIS_U2B_PROXY proxy(chip_entry, post_fit);
    // Delays of an earlier annotation go first, so what the cache holds afterwards comes from this
    // run alone.
    if (m_delay_cache != nullptr)
        m_delay_cache->clear();
    const CDB_ATOM_NETLIST* netlist = chip_entry != nullptr ? chip_entry->get_atom_netlist() : nullptr;
    const CDB_ATOM_NODE_ITERATOR first = netlist != nullptr ? netlist->begin_node_list(1) : CDB_ATOM_NODE_ITERATOR();
    // The default-made iterator is the end of the range. Without a netlist `first` is default-made
    // too, and the range is empty. The function's result is true whatever the run finds.
    annotate_timing(&proxy, first, CDB_ATOM_NODE_ITERATOR(), proxy.is_post_fit() ? 0 : 1);
    return true;
}

void TIS_PHYSICAL_TIMING_API::initialize_transient_info(CDB_CHIP_DB_ENTRY* chip_entry,
                                                        const std::vector<TINFO_NETLIST_ENUM>& types)
{
    // A second set-up would replace the netlist manager and null the annotator list without
    // deleting what they hold, so it is refused.
    if (m_transient_info_initialized)
        TIS_INTERNAL_ERROR("!m_transient_info_initialized");
    const DEV_FAMILY_ENUM family = current_family();
    m_bcm_timing_netlist_manager = new BCM_TIMING_NETLIST_MANAGER(family);
    m_bcm_timing_netlist_manager->load_timing_db(family);
    // Kept when it exists already, so a cache that was made before the set-up goes on being used.
    if (m_delay_cache == nullptr)
        m_delay_cache = new TIS_PHYSICAL_TIMING_DELAY_CACHE();
    load_timing_corners(chip_entry, types);
    m_translator_manager = B2T_GENERIC_TRANSLATOR_MANAGER::get_translator_manager();
    m_dump_debug_info = cfg_is_on("TIS_DUMP_DEBUG_INFO", false);
    m_dump_debug_dot = cfg_is_on("TIS_DUMP_DEBUG_DOT", false);
    // One slot for each netlist type, indexed by the type itself. The flags beside it start false,
    // and get_block_annotator refuses a type until its flag is set.
    m_block_annotators.assign(TINFO_NETLIST_MAX, nullptr);
    m_load_block_annotator.assign(TINFO_NETLIST_MAX, false);
    m_transient_info_initialized = true;
}

void TIS_PHYSICAL_TIMING_API::load_timing_corners(CDB_CHIP_DB_ENTRY* chip_entry,
                                                  const std::vector<TINFO_NETLIST_ENUM>& types)
{
    const GEN_PROFILER profile(TIS_MODULE_TAG, "Initialize Timing Corners", 2147483647u);
    const DEV_DEVICE* current = DMGR_UTILITY::get_current_device();
    const DEV_BASIC_INFO* basic = current != nullptr ? current->get_basic_info() : nullptr;
    const DEV_DEVICE_ENUM own = basic != nullptr ? basic->get_device_enum() : static_cast<DEV_DEVICE_ENUM>(0);
    // Corners are looked up under the base device. A device for which the part manager names no
    // base (0) stands for itself, and only when both are 0 is there nothing to load.
    DEV_DEVICE_ENUM device = DEV_PART_MANAGER::get_base_device_of(own);
    if (device == 0)
        device = own;
    if (device == 0)
        TIS_INTERNAL_ERROR("device_enum != DEV_DEVICE_INVALID");
    const DEV_SPEED_ENUM speed = DMGR_UTILITY::get_speed_enum_for_model(m_timing_model);
    // For this one model the corner given to the constructor is replaced by one derived from the
    // chip's part, voltage and junction temperatures. It must happen before the voltage and
    // temperature are read from m_timing_corner, and it also changes the text
    // get_timing_model_string builds later.
    if (m_timing_model == DAT_TIMING_MODEL_FASTEST_SLOW && chip_entry != nullptr)
        m_timing_corner = DMGR_UTILITY::get_timing_corner_for_operating_conditions(
            chip_entry->get_part_enum_for_timing(), m_timing_model, chip_entry->get_nominal_core_voltage(),
            chip_entry->get_min_junction_temperature(), chip_entry->get_max_junction_temperature(), true);
    DEV_VOLTAGE_ENUM voltage = static_cast<DEV_VOLTAGE_ENUM>(0);
    int temperature = 0;
    DEV_OPERATING_CONDITIONS::get_vt_from_timing_model_enum(m_timing_corner, &voltage, &temperature);
    const DEV_GRADE_REVISION_ENUM grade_revision = DMGR_UTILITY::get_grade_revision_enum_for_model(m_timing_model);
    // A model without speed grade or grade revision, or a corner without supply, has no name.
    tis_debug_printf("LOADING TIMING CORNER FROM DLIB: %s %s %s %d %s",
                     dstr_is_valid_dev_device_enum(device) ? dstr_get_debug_string(device) : "",
                     dstr_is_valid_dev_speed_enum(speed) ? dstr_get_debug_string(speed) : "",
                     dstr_is_valid_dev_voltage_enum(voltage) ? dstr_get_debug_string(voltage) : "", temperature,
                     dstr_is_valid_dev_grade_revision_enum(grade_revision) ? dstr_get_debug_string(grade_revision)
                                                                          : "");
    m_bcm_timing_netlist_manager->load_timing_corner(device, speed, voltage, temperature, grade_revision, types);
}

// Tests and marks in one step. A type outside the bitset's range is reported as new each time and
// not marked, which avoids an access out of range and leaves the decision to the caller's second
// filter.
bool TIS_PHYSICAL_TIMING_API::is_first_sight(TINFO_NETLIST_ENUM type, std::bitset<TINFO_NETLIST_MAX>& met)
{
    if (type < 0 || type >= TINFO_NETLIST_MAX)
        return true;
    if (met.test(static_cast<std::size_t>(type)))
        return false;
    met.set(static_cast<std::size_t>(type));
    return true;
}

void TIS_PHYSICAL_TIMING_API::note_types(const TINFO_NETLIST_ENUM* types, std::size_t count,
                                         std::bitset<TINFO_NETLIST_MAX>& met, std::vector<TINFO_NETLIST_ENUM>& result)
{
    for (std::size_t i = 0; i < count; ++i)
    {
        // Two filters in this order: `met` cheaply drops repeats within the range, and
        // m_seen_netlist_types, which lasts as long as the interface, drops types of earlier
        // calls. For 12, 12, 30 the second 12 does not reach the insert.
        if (is_first_sight(types[i], met) && m_seen_netlist_types.insert(types[i], true))
            result.push_back(types[i]);
    }
}

// Gathers the netlist types of a range that this interface has not met before. Without atom_types
// it asks atom by atom; with it, the atoms are filed in parts of fixed size that ask_atom_part
// handles, on this thread or on several, and the parts' findings are then merged.
template <class ITERATOR>
std::vector<TINFO_NETLIST_ENUM> TIS_PHYSICAL_TIMING_API::collect_types(ITERATOR first, ITERATOR end,
                                                                       ATOM_TYPES* atom_types,
                                                                       const TIS_U2B_PROXY* proxy, int threads,
                                                                       PUT_THREAD_POLICY policy)
{
    std::vector<TINFO_NETLIST_ENUM> result;
    B2T_GENERIC_TRANSLATOR_MANAGER* translators = B2T_GENERIC_TRANSLATOR_MANAGER::get_translator_manager();
    // The types of this range met already (a range holds few types over many atoms).
    std::bitset<TINFO_NETLIST_MAX> met;
    if (atom_types == nullptr)
    {
        std::vector<TINFO_NETLIST_ENUM> types;  // each atom's in turn
        for (ITERATOR it = first; it != end; ++it)
        {
            const CDB_ATOM_NODE* atom = *it;
            if (atom == nullptr)
                TIS_INTERNAL_ERROR("atom != NULL");
            translators->get_bcm_ip_type(atom, types);
            note_types(types.data(), types.size(), met, result);
        }
        return result;
    }

    // Spread over threads, the questions wait for the whole range; on the calling thread, each
    // part is asked as soon as it is full, while its entries are fresh in the cache.
    const bool spread = threads > 1;
    // A part is passed to ask_atom_part alone and reaches shared data through m_owner, so these
    // fields must be set before any part is asked. The proxy is given only when the work is
    // spread.
    atom_types->m_translators = translators;
    atom_types->m_proxy = spread ? proxy : nullptr;
    std::vector<ATOM_TYPES::PART*>& parts = atom_types->m_parts;
    ATOM_TYPES::PART* part = nullptr;
    for (ITERATOR it = first; it != end; ++it)
    {
        const CDB_ATOM_NODE* atom = *it;
        if (atom == nullptr)
            TIS_INTERNAL_ERROR("atom != NULL");
        if (part == nullptr || part->m_count == ATOM_TYPES::ATOM_PART_SIZE)
        {
            // Asks the part that has just become full, before a new one replaces it. With 2 x
            // ATOM_PART_SIZE + 1 atoms the first two parts are asked here and the third after the
            // loop.
            if (part != nullptr && !spread)
                ask_atom_part(part);
            part = atom_types->m_part_records.take(1);
            part->m_owner = atom_types;
            part->m_index = parts.size();
            part->m_count = 0;
            parts.push_back(part);
        }
        // The entry is filled where the part is asked (beside the other parts).
        part->m_atoms[part->m_count++] = atom;
    }
    if (part == nullptr)
        return result;
    // Every part but the last is full, so only the last needs its own count: three parts with 7
    // atoms in the last make 2 x ATOM_PART_SIZE + 7.
    atom_types->m_atom_count = (parts.size() - 1) * ATOM_TYPES::ATOM_PART_SIZE + part->m_count;
    // On the calling thread only the last part is still to be asked. A range that fits in one part
    // is asked here as well, even when spreading was wanted, which spares setting up a job.
    if (!spread || parts.size() == 1)
    {
        ask_atom_part(part);
    }
    else
    {
        const std::unique_ptr<PUT_SPMD_JOB_VOID_PTR> job(
            PUT_SPMD_JOB_VOID_PTR::create_job(&TIS_PHYSICAL_TIMING_API::ask_atom_part, threads, policy, false,
                                              nullptr, nullptr));
        for (ATOM_TYPES::PART* p : parts)
            job->add_work_item(p);
        job->run();
    }
    // Merged in the order of the range and not in the order the threads finished, so the order of
    // the result does not depend on timing.
    for (const ATOM_TYPES::PART* p : parts)
    {
        note_types(p->m_met.data(), p->m_met.size(), met, result);
        // The first part sets the id bounds outright; taking the minimum and maximum from the
        // start would let whatever the fields held before take part.
        const bool first_part = p == parts.front();
        atom_types->m_least_id = first_part ? p->m_least_id : std::min(atom_types->m_least_id, p->m_least_id);
        atom_types->m_greatest_id =
            first_part ? p->m_greatest_id : std::max(atom_types->m_greatest_id, p->m_greatest_id);
    }
    return result;
}

// The runs (tis_physical_timing_runs.cpp) collect through both forms.
template std::vector<TINFO_NETLIST_ENUM> TIS_PHYSICAL_TIMING_API::collect_types(CDB_ATOM_NODE_ITERATOR,
                                                                                CDB_ATOM_NODE_ITERATOR, ATOM_TYPES*,
                                                                                const TIS_U2B_PROXY*, int,
                                                                                PUT_THREAD_POLICY);
template std::vector<TINFO_NETLIST_ENUM> TIS_PHYSICAL_TIMING_API::collect_types(
    std::list<CDB_ATOM_NODE*>::const_iterator, std::list<CDB_ATOM_NODE*>::const_iterator, ATOM_TYPES*,
    const TIS_U2B_PROXY*, int, PUT_THREAD_POLICY);

std::vector<TINFO_NETLIST_ENUM> TIS_PHYSICAL_TIMING_API::collect_new_netlist_types(CDB_ATOM_NODE_ITERATOR first,
                                                                                   CDB_ATOM_NODE_ITERATOR end)
{
    return collect_types(first, end);
}

std::vector<TINFO_NETLIST_ENUM> TIS_PHYSICAL_TIMING_API::collect_new_netlist_types(
    std::list<CDB_ATOM_NODE*>::const_iterator first, std::list<CDB_ATOM_NODE*>::const_iterator end)
{
    return collect_types(first, end);
}

TIS_PHYSICAL_TIMING_ANNOTATOR* TIS_PHYSICAL_TIMING_API::get_block_annotator(int netlist_type) const
{
    if (netlist_type < TINFO_NETLIST_BEGIN || netlist_type >= TINFO_NETLIST_MAX)
        TIS_INTERNAL_ERROR("( netlist_type >= TINFO_NETLIST_BEGIN) && (netlist_type < TINFO_NETLIST_MAX )");
    const auto index = static_cast<std::size_t>(netlist_type);
    // The size test covers a call before the set-up, when the list of flags is still empty, and
    // must come before the access.
    if (index >= m_load_block_annotator.size() || !m_load_block_annotator[index])
        TIS_INTERNAL_ERROR("m_load_block_annotator[netlist_type]");
    return m_block_annotators[index];
}

// The run number, not the object's address, identifies the run to the threads, since a later
// object may lie at the same address. Relaxed order is enough because the number only has to be
// unique.
TIS_ANNOTATION_SHARES::TIS_ANNOTATION_SHARES(std::size_t count, TIS_PHYSICAL_TIMING_DELAY_CACHE* cache)
    : m_run(s_next_share_run.fetch_add(1, std::memory_order_relaxed)), m_count(count), m_cache(cache),
      m_shares(new TIS_ANNOTATION_SHARE[count])
{
}

// Records handed to the cache lie in the shares' blocks, so the blocks pass to the cache instead
// of being freed. Without a cache each share frees its own blocks when it is destroyed.
TIS_ANNOTATION_SHARES::~TIS_ANNOTATION_SHARES()
{
    if (m_cache != nullptr)
        for (std::size_t i = 0; i < m_count; ++i)
            m_shares[i].hand_blocks_to(*m_cache);
}

namespace
{
// A share's block starts with the link to the block before it, on a line of its own.
constexpr std::size_t STORED_BLOCK_HEAD = TIS_RECORD_BLOCK_POOL::ALIGNMENT;
// Records start STORED_BLOCK_HEAD bytes into a block, so this offset must suit their alignment.
static_assert(alignof(TIS_STORED_ARCS) <= STORED_BLOCK_HEAD);

unsigned char* stored_records(void* block)
{
    return static_cast<unsigned char*>(block) + STORED_BLOCK_HEAD;
}

void* next_block(void* block)
{
    void* next = nullptr;
    // Copied as bytes, because the head of a block is raw memory in which no pointer object was
    // created.
    std::memcpy(&next, block, sizeof next);
    return next;
}

void free_large_block(void* block)
{
    ::operator delete(block);
}

// Lets every block of the list `blocks` go: to `cache`, which gives it back through `give_back`
// when it is cleared, or, without a cache, through `give_back` now.  The list is then empty.
void let_go(void*& blocks, void (*give_back)(void*), TIS_PHYSICAL_TIMING_DELAY_CACHE* cache)
{
    while (void* const block = blocks)
    {
        // The link is read before the block goes: once given back, the block may be taken and
        // overwritten by another thread.
        blocks = next_block(block);
        if (cache != nullptr)
            cache->keep_block(block, give_back);
        else
            give_back(block);
    }
}
}  // namespace

TIS_ANNOTATION_SHARE::~TIS_ANNOTATION_SHARE()
{
    // The records and their arcs need no destruction.
    let_go(m_blocks, &TIS_RECORD_BLOCK_POOL::give_back, nullptr);
    let_go(m_large_blocks, &free_large_block, nullptr);
}

void TIS_ANNOTATION_SHARE::hand_blocks_to(TIS_PHYSICAL_TIMING_DELAY_CACHE& cache)
{
    let_go(m_blocks, &TIS_RECORD_BLOCK_POOL::give_back, &cache);
    let_go(m_large_blocks, &free_large_block, &cache);
    // Without this the next store_arcs would go on writing into a block that now belongs to the
    // cache. With both pointers null there is no room left, and a fresh block is taken.
    m_cursor = nullptr;
    m_end = nullptr;
}

// Writes one atom's arcs as a single record: a header followed directly by the arcs. The block
// belongs to the share and the record is chained to the item, so one block may hold records of
// several items, and one item's records may lie in several blocks.
void TIS_ANNOTATION_SHARE::store_arcs(TIS_ANNOTATION_JOB& item, unsigned atom_id,
                                      const std::vector<TAPI_TIMING_EDGE_ARC>& arcs)
{
    // The record keeps its count in 32 bits; a larger list would be cut short by the conversion
    // below.
    if (arcs.size() > UINT32_MAX)
        TIS_INTERNAL_ERROR("arcs.size() <= UINT32_MAX");
    const std::size_t bytes = sizeof(TIS_STORED_ARCS) + arcs.size() * sizeof(TAPI_TIMING_EDGE_ARC);
    unsigned char* place = nullptr;
    if (bytes > TIS_RECORD_BLOCK_POOL::BLOCK_BYTES - STORED_BLOCK_HEAD)
    {
        // Too large for a pooled block: memory of its own size.
        auto* const block = static_cast<unsigned char*>(::operator new(STORED_BLOCK_HEAD + bytes));
        // Large blocks have a list of their own because they are freed differently from pooled
        // ones. The current pooled block and its cursor are left alone, so its remaining room
        // still serves the next small record.
        std::memcpy(block, &m_large_blocks, sizeof(void*));
        m_large_blocks = block;
        place = stored_records(block);
    }
    else
    {
        // Also true for the very first record, when both pointers are null and the room is 0. A
        // record is not split: with 100 bytes left and 240 needed, a new block is taken and the
        // 100 bytes stay unused.
        if (static_cast<std::size_t>(m_end - m_cursor) < bytes)
        {
            auto* const block = static_cast<unsigned char*>(TIS_RECORD_BLOCK_POOL::take());
            std::memcpy(block, &m_blocks, sizeof(void*));
            m_blocks = block;
            m_cursor = stored_records(block);
            m_end = static_cast<unsigned char*>(block) + TIS_RECORD_BLOCK_POOL::BLOCK_BYTES;
        }
        place = m_cursor;
        m_cursor += bytes;
    }
    auto* const stored = ::new (place) TIS_STORED_ARCS{nullptr, atom_id, static_cast<std::uint32_t>(arcs.size())};
    // An empty vector may give a null data pointer, which memcpy must not receive even for 0
    // bytes.
    if (!arcs.empty())
        std::memcpy(static_cast<void*>(stored->arcs()), arcs.data(), arcs.size() * sizeof(TAPI_TIMING_EDGE_ARC));
    // Appended at the tail, so that hand_over meets the records in the order they were stored.
    if (item.m_last_stored != nullptr)
        item.m_last_stored->m_next = stored;
    else
        item.m_first_stored = stored;
    item.m_last_stored = stored;
}

TIS_ANNOTATION_SHARE& TIS_ANNOTATION_SHARES::get_own_share()
{
    // A thread takes a share on its first call in a run and gets the same one afterwards, so the
    // share needs no lock. Only the last run is remembered: a thread switching between two runs
    // would take a further share at each switch.
    if (t_share_run != m_run)
    {
        const std::size_t index = m_taken.fetch_add(1, std::memory_order_relaxed);
        // There must be at least as many shares as threads that ask for one.
        if (index >= m_count)
            TIS_INTERNAL_ERROR("share_index < share_count");
        t_share = &m_shares[index];
        t_share_run = m_run;
    }
    return *t_share;
}

namespace
{
// Asks the processor for what the lists after list `l` of the item read first, in three steps
// a list apart (each step reads only what the step before asked for): the tasks of list l + 3,
// the atom lists of list l + 2's tasks, the atoms of list l + 1's tasks.  The set-up wrote the
// tasks on the calling thread and the atoms lie wherever the netlist put them: a thread of the
// job would else wait for each of them in turn.
void prefetch_ahead(const TIS_ANNOTATION_JOB& job, std::size_t l)
{
    const auto list_at = [&job](std::size_t at) -> const TIS_ANNOTATION_TASK_LIST* {
        return at < job.m_list_count ? job.m_task_lists[at] : nullptr;
    };
    // For a job of four lists, list 3 is prepared while the earlier ones run: its tasks at l = 0,
    // its atom lists at l = 1, its atoms at l = 2. Reading its tasks sooner would wait for the
    // very memory that was only just asked for.
    if (const TIS_ANNOTATION_TASK_LIST* later = list_at(l + 3))
    {
        const char* const first = reinterpret_cast<const char*>(later->begin());
        const char* const end = reinterpret_cast<const char*>(later->end());
        for (const char* line = first; line < end; line += 64)
            __builtin_prefetch(line);
    }
    if (const TIS_ANNOTATION_TASK_LIST* soon = list_at(l + 2))
        for (const TIS_ANNOTATION_TASK& task : *soon)
            __builtin_prefetch(task.get_atoms().data());
    if (const TIS_ANNOTATION_TASK_LIST* next = list_at(l + 1))
        for (const TIS_ANNOTATION_TASK& task : *next)
            for (const CDB_ATOM_NODE* atom : task.get_atoms())
            {
                // The id and the type near the object's start, which may cross a line.
                __builtin_prefetch(atom);
                __builtin_prefetch(reinterpret_cast<const char*>(atom) + 32);
            }
}
}  // namespace

// Annotates all lists of one work item on the thread that runs it. Each task gets a netlist and an
// annotator, whose arcs gather in a table; after each list the table goes either into the item's
// chain of records, for an ordered hand-over, or straight into the delay cache.
void TIS_PHYSICAL_TIMING_API::run_task_list(void* work_item)
{
    TIS_ANNOTATION_JOB* job = static_cast<TIS_ANNOTATION_JOB*>(work_item);
    TIS_PHYSICAL_TIMING_API* api = job->m_api;
    TIS_ANNOTATION_SHARE* share = job->m_shares != nullptr ? &job->m_shares->get_own_share() : nullptr;
    // A table of its own only when the caller gave none (a table allocates as it is made).
    std::optional<TIS_CELL_ARC_TABLE> own_table;
    if (share == nullptr && job->m_table == nullptr)
        own_table.emplace();
    // The share's table comes first, then the caller's, then the local one. A share's table is
    // reused by all items its thread runs, so it has to be empty again at the end of every list.
    TIS_CELL_ARC_TABLE& table = share != nullptr ? share->m_table : job->m_table != nullptr ? *job->m_table : *own_table;
    if (share != nullptr)
    {
        // Every task makes one netlist: the item's ids in one step, not one shared step a task
        // on every thread.
        std::size_t netlists = 0;
        for (std::size_t l = 0; l < job->m_list_count; ++l)
            netlists += job->m_task_lists[l] != nullptr ? job->m_task_lists[l]->m_count : 0;
        // Must come before the first generate_netlist of the item, which is to draw on the
        // reserved ids.
        api->m_bcm_timing_netlist_manager->reserve_netlist_ids(netlists);
    }
    for (std::size_t l = 0; l < job->m_list_count; ++l)
    {
        prefetch_ahead(*job, l);
        TIS_ANNOTATION_TASK_LIST* task_list = job->m_task_lists[l];
        if (task_list == nullptr)
            TIS_INTERNAL_ERROR("task_list");
        for (TIS_ANNOTATION_TASK& task_record : *task_list)
        {
            TIS_ANNOTATION_TASK* task = &task_record;
            TIS_PHYSICAL_TIMING_ANNOTATOR* annotator = api->get_block_annotator(task->m_netlist_type);
            BCM_TIMING_NETLIST* netlist = api->m_bcm_timing_netlist_manager->generate_netlist(
                static_cast<TINFO_NETLIST_ENUM>(task->m_netlist_type), annotator->is_debug());
            if (netlist == nullptr)
                TIS_INTERNAL_ERROR("netlist != NULL");
            // False means that the translator gave no settings or port map. A debugging annotator
            // only reports this and the run goes on with the next task; otherwise the netlists are
            // dumped first, so that the dump exists when the error is raised.
            if (!annotator->annotate_block_netlist(task->get_atoms(), task->m_bcm_content, netlist,
                                                   job->m_proxy->is_post_fit(), table, task->m_is_incremental))
            {
                const std::string text =
                    tis_format("Timing Annotation Failed on Block of Type: %s, Netlist ID: %d",
                               astr_get_debug_string(static_cast<TINFO_NETLIST_ENUM>(task->m_netlist_type)),
                               netlist->get_netlist_id());
                if (annotator->is_debug())
                {
                    tis_debug_printf("%s", text.c_str());
                }
                else
                {
                    api->dump_netlists("tis_physical_timing");
                    TIS_INTERNAL_ERROR(text.c_str());
                }
            }
        }
        if (share != nullptr)
        {
            // Kept in the item, in the order the cache would take them, until it is handed over.
            table.for_each_atom([job, share](unsigned atom_id, const std::vector<TAPI_TIMING_EDGE_ARC>& arcs) {
                share->store_arcs(*job, atom_id, arcs);
            });
        }
        else
        {
            api->m_delay_cache->store_cell_arcs(table);
        }
        // Otherwise the next list would store this list's arcs a second time.
        table.clear();
        // The contents go back on this thread: the run frees only its blocks of records.
        for (TIS_ANNOTATION_TASK& task : *task_list)
            if (task.m_atom_content.capacity() != 0)
                U2B_ATOM_CONTENT().swap(task.m_atom_content);
    }
    // Comes after the last list, because from here on another thread may read the item's records:
    // nothing may be added to the item afterwards.
    if (job->m_hand_over != nullptr)
        job->m_hand_over->item_done(job->m_index);
}

TIS_ANNOTATION_HAND_OVER::TIS_ANNOTATION_HAND_OVER(TIS_PHYSICAL_TIMING_DELAY_CACHE* cache, std::size_t count)
    : m_cache(cache), m_count(count), m_done(new std::atomic<bool>[count])
{
    m_items.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        m_done[i].store(false, std::memory_order_relaxed);
}

void TIS_ANNOTATION_HAND_OVER::add_item(TIS_ANNOTATION_JOB* item)
{
    // m_done has exactly m_count flags, and an item beyond them would have none. Items must all be
    // added before the job starts, as the running threads read m_items without a lock.
    if (m_items.size() >= m_count)
        TIS_INTERNAL_ERROR("m_items.size() < m_count");
    item->m_hand_over = this;
    // The order of adding is the order of handing over, whichever thread finishes first.
    item->m_index = m_items.size();
    m_items.push_back(item);
}

void TIS_ANNOTATION_HAND_OVER::item_done(std::size_t index)
{
    if (index >= m_items.size())
        TIS_INTERNAL_ERROR("index < m_items.size()");
    // Sequentially consistent, as the hand-over's release of m_busy and its look at the next
    // item: of a thread that finishes an item while another hands over, one sees the other.
    m_done[index].store(true);
    hand_over_ready();
}

void TIS_ANNOTATION_HAND_OVER::hand_over_ready()
{
    // A thread hands over at most HAND_OVER_BURST items a call and goes back to its own lists:
    // the hand-over is spread over the threads that finish items, and none of them holds items
    // of the job back while it hands over a long run of other threads' items.
    std::size_t handed = 0;
    for (;;)
    {
        // A look before the exchange: a thread that finds the hand-over taken leaves the line of
        // m_busy shared instead of taking it from the thread at it.
        if (m_busy.load() || m_busy.exchange(true))
            return;  // the thread at it looks again after it lets go
        // m_next is touched only by the holder of m_busy. If items 1 and 2 finish before 0, their
        // threads stop here at the unfinished item 0; the thread that finishes 0 then hands over
        // 0, 1 and 2 in turn, as far as its burst allows.
        std::size_t next = m_next;
        while (next < m_items.size() && handed < HAND_OVER_BURST && m_done[next].load())
        {
            hand_over(*m_items[next++]);
            ++handed;
        }
        // Written back before m_busy is released, so the next holder starts after the last item
        // handed over and repeats none.
        m_next = next;
        m_busy.store(false);
        // An item finished while this thread held the hand-over, by a thread that found it busy
        // (the thread that finishes the next item, or finish(), takes the rest).
        if (handed >= HAND_OVER_BURST || next == m_items.size() || !m_done[next].load())
            return;
    }
}

// Takes the items left over when the last threads reached their burst limit. Must not be called
// while the job still runs, since it moves m_next without taking m_busy.
void TIS_ANNOTATION_HAND_OVER::finish()
{
    // The job has returned: every item is done and no other thread hands over.
    for (; m_next < m_items.size(); ++m_next)
        hand_over(*m_items[m_next]);
}

void TIS_ANNOTATION_HAND_OVER::hand_over(TIS_ANNOTATION_JOB& item)
{
    // The cache receives pointers into the share's blocks, so an item has to be handed over before
    // those blocks can be freed.
    for (TIS_STORED_ARCS* stored = item.m_first_stored; stored != nullptr; stored = stored->m_next)
        m_cache->take_cell_arcs(stored->m_atom_id, stored->arcs(), stored->m_count);
}

// Without an atom, a cache or an entry for the atom, the result is false and `delays` is left as
// the caller passed it.
bool TIS_PHYSICAL_TIMING_API::get_cell_delay(TAPI_TIMING_EDGE_DELAYS* delays, CDB_ATOM_NODE* atom,
                                             const DB_PORT_ID& from, const DB_PORT_ID& to) const
{
    if (atom == nullptr || m_delay_cache == nullptr)
        return false;
    const TIS_TIMING_CELL_ARCS* entry = m_delay_cache->m_cell_arcs.find(static_cast<unsigned>(atom->get_id()));
    if (entry == nullptr)
        return false;
    // The result tells whether this port pair was found. The merge after it only fills gaps: with
    // min_rr missing and min_fr at 120, min_rr becomes 120. It runs even when the pair was not
    // found.
    const bool found = TIS_PHYSICAL_TIMING_DELAY_CACHE::find_cell_delay(*entry, from, to, delays);
    tis_merge_edge_delays_by_output_edge(delays);
    return found;
}

void TIS_PHYSICAL_TIMING_API::dump_netlists(const std::string& prefix)
{
    if (m_bcm_timing_netlist_manager == nullptr)
        return;
    // The parts are joined without a separator, so a prefix has to bring its own if one is wanted.
    // A failed write is only reported and does not stop the caller.
    const std::string path = prefix + get_timing_model_string() + ".info";
    if (!m_bcm_timing_netlist_manager->dump_netlists(path))
        tis_debug_printf("Cannot write the netlist information dump %s", path.c_str());
}

std::string TIS_PHYSICAL_TIMING_API::get_timing_model_string() const
{
    std::string text = DMGR_UTILITY::get_speed_grade_timing_model_string(m_timing_model, m_timing_corner, false);
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char may hold.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Null when the device, its die or the die's routing data is absent. Otherwise both kinds of data
// are loaded before the pointer is returned, so a first call may be slow.
DYGR_DIE_INFO* TIS_PHYSICAL_TIMING_API::get_dygr_die_info() const
{
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    const DEV_DIE_INFO* die = device != nullptr ? device->get_die_info() : nullptr;
    DYGR_DIE_INFO* dygr = die != nullptr ? die->get_dygr_die_info() : nullptr;
    if (dygr == nullptr)
        return nullptr;
    constexpr int ROUTE_DATA = 2;
    constexpr int PLACE_DATA = 4;
    if (!dygr->is_data_loaded(ROUTE_DATA))
    {
        tis_debug_printf("Loading DYGR route info");
        dygr->load_data(ROUTE_DATA, "");
    }
    if (!dygr->is_data_loaded(PLACE_DATA))
    {
        tis_debug_printf("Loading DYGR place info");
        dygr->load_data(PLACE_DATA, "");
    }
    return dygr;
}

bool TIS_PHYSICAL_TIMING_API::get_atom_location(const CDB_ATOM_NODE* atom, int* x, int* y, int* sub_location) const
{
    if (atom == nullptr)
        TIS_INTERNAL_ERROR("node != NULL");
    const int index = atom->get_location_index();
    // An atom without a place gets -1 for all three values and a false result. Testing this first
    // means that such an atom does not cause the die data to be loaded.
    if (index < 0)
    {
        *x = -1;
        *y = -1;
        *sub_location = -1;
        return false;
    }
    const DYGR_DIE_INFO* die = get_dygr_die_info();
    if (die == nullptr)
        TIS_INTERNAL_ERROR("die_info != 0");
    DEV_LOCATION location;
    die->get_location(index, location);
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    // Which location component holds the sub-location depends on the device and is read from its
    // basic data, whereas x and y have fixed component numbers.
    const int sub_component = device->get_basic_info()->get_int_data(static_cast<DEV_BASIC_INFO_INT_DATA_ENUM>(52));
    *sub_location = static_cast<std::int16_t>(location.get_data(static_cast<DEV_LOCATION_ENUM>(sub_component)));
    *x = location.get_data(static_cast<DEV_LOCATION_ENUM>(13));
    *y = location.get_data(static_cast<DEV_LOCATION_ENUM>(14));
    return true;
}

void TIS_PHYSICAL_TIMING_API::set_uncertainty_by_iterm(CDB_ATOM_ITERM* iterm, tis_delay_adder_types adder, int rise,
                                                       int fall, int min_rise, int min_fall)
{
    tis_set_term_uncertainty(m_manager_impl, iterm, adder, rise, fall, min_rise, min_fall);
}

void TIS_PHYSICAL_TIMING_API::set_uncertainty_by_oterm(CDB_ATOM_OTERM* oterm)
{
    // An output terminal always gets adder type 5 with a symmetric window: +20 for rise and fall,
    // -20 for the minimum rise and fall. The input form leaves all of these to its caller.
    tis_set_term_uncertainty(m_manager_impl, oterm, static_cast<tis_delay_adder_types>(5), 20, 20, -20, -20);
}
