// Annotation runs: the atoms of a range turned into task lists, the serial lists run on the
// calling thread, the others as one job of the base library's job service, then the optional
// dumps (the netlist information dump and the DOT file of the range).
#include <algorithm>
#include <array>
#include <bitset>
#include <cstdint>
#include <memory>
#include <vector>

#include "cfg.h"
#include "cga_interface.h"
#include "cdb_port_types.h"
#include "dmgr_utility.h"
#include "gen.h"
#include "ombrel_internal_error.h"
#include "par.h"
#include "qtl_hash_lite.h"
#include "suite_file_replace.h"
#include "tis_common.h"
#include "tis_physical_timing_api.h"
#include "u2b_config.h"

namespace
{
constexpr int PHYSICAL_TIMING_RUNS_MAX_SHORT_VALUE = 32767;
constexpr unsigned PROFILE_LEVEL = 2147483647u;
constexpr std::size_t MAX_HANDLED_BUCKETS = 1u << 30;
// The parallel lists go to the job service's threads in work items of up to
// PARALLEL_LISTS_PER_ITEM neighbouring lists, fewer when a thread would get less than
// PARALLEL_ITEMS_PER_THREAD items (the service balances the threads' loads by items).
constexpr std::size_t PARALLEL_LISTS_PER_ITEM = 16;
constexpr std::size_t PARALLEL_ITEMS_PER_THREAD = 16;

// The ids of the atoms handled by a run's set-up; only the range's own atoms are ever asked
// for.  Atom ids lie close together, so the ids from the least to the greatest of the range's
// atoms are a bit each (a block member beyond them is no atom of the range and needs no mark);
// the ids of a range whose ids lie far apart are in a light hash table sized for the range.
class PHYSICAL_TIMING_RUNS_HANDLED_ATOMS
{
public:
    PHYSICAL_TIMING_RUNS_HANDLED_ATOMS(std::size_t atom_count, unsigned least_id, unsigned greatest_id)
    {
        if (atom_count == 0)
            return;
        const std::size_t span = std::size_t{greatest_id} - least_id + 1;
        m_use_bits = span / 64 <= atom_count;
        if (m_use_bits)
        {
            m_first = least_id;
            m_bits.assign((span + 63) / 64, 0);
        }
        else
        {
            m_others.rehash(
                static_cast<int>(std::min<std::size_t>(atom_count + atom_count / 4 + 1, MAX_HANDLED_BUCKETS)));
        }
    }

    // The bits answer inline (the set-up asks for every atom); the table out of line.
    bool contains(unsigned id) const
    {
        if (!m_use_bits) [[unlikely]]
            return contains_other(id);
        const std::size_t bit = std::size_t{id} - m_first;
        return id >= m_first && bit < 64 * m_bits.size() && (m_bits[bit / 64] >> (bit % 64) & 1) != 0;
    }

    void insert(unsigned id)
    {
        if (!m_use_bits) [[unlikely]]
        {
            insert_other(id);
            return;
        }
        const std::size_t bit = std::size_t{id} - m_first;
        if (id >= m_first && bit < 64 * m_bits.size())
            m_bits[bit / 64] |= std::uint64_t{1} << (bit % 64);
    }

private:
    [[gnu::noinline]] bool contains_other(unsigned id) const { return m_others.find(id) != nullptr; }
    [[gnu::noinline]] void insert_other(unsigned id) { m_others.find_or_insert(id); }

    bool m_use_bits = false;
    unsigned m_first = 0;
    std::vector<std::uint64_t> m_bits;
    QTL_HASH_LITE<unsigned, bool> m_others;
};

// What an atom of a task's block does to its list: the atom types that may run in parallel
// are marked handled and keep the list parallel; the memory-controller and PHY atoms make it
// serial and stay unhandled (they get lists of their own); every other atom does both.
struct ATOM_EFFECT
{
    bool m_marks_handled;
    bool m_makes_serial;
};

ATOM_EFFECT atom_effect(CDB_ATOM_TYPE atom_type)
{
    switch (static_cast<int>(atom_type))
    {
    case 187:  // wolmerkv_lcell_comb
    case 188:  // wolmerkv_ff
    case 190:  // wolmerkv_lutram
    case 227:  // wolmerkv_ram
    case 373:  // jebrov_lcell_comb
    case 374:  // jebrov_ff
    case 375:  // jebrov_lutram
        return {true, false};
    case 528:  // jebrov_hmc
    case 574:  // jebrov_mem_phy
    case 634:  // zennockv_hmc
        return {false, true};
    default:
        return {true, true};
    }
}

void apply_atom_type(const CDB_ATOM_NODE* atom, PHYSICAL_TIMING_RUNS_HANDLED_ATOMS& handled, bool& serial)
{
    const ATOM_EFFECT effect = atom_effect(atom->get_atom_type());
    if (effect.m_marks_handled)
        handled.insert(static_cast<unsigned>(atom->get_id()));
    serial = serial || effect.m_makes_serial;
}

// DOT text of an atom path: '"' and '\' escaped, control bytes as '?'.
std::string dot_text(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text)
    {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\')
        {
            out += '\\';
            out += c;
        }
        else if (byte < 0x20 || byte == 0x7f)
        {
            out += '?';
        }
        else
        {
            out += c;
        }
    }
    return out;
}

std::string dot_port_label(const std::string& path, const std::string& port_name, int index)
{
    if (index >= PHYSICAL_TIMING_RUNS_MAX_SHORT_VALUE)
        TIS_INTERNAL_ERROR("index < MAX_SHORT_VALUE");
    return tis_format("%s~%s[%d]", path.c_str(), port_name.c_str(), index);
}

std::string dot_edge(const std::string& source, const std::string& destination, const std::string& label)
{
    return "\"" + source + "\" -> \"" + destination + "\"[label=\"" + label + "\"];\n";
}
}  // namespace

const TIS_PHYSICAL_TIMING_API::ATOM_TYPES::ENTRY* TIS_PHYSICAL_TIMING_API::find_part_entry(const ATOM_TYPES::PART& part,
                                                                                            std::size_t from,
                                                                                            const CDB_ATOM_NODE* atom)
{
    for (std::size_t i = from; i < part.m_count; ++i)
        if (part.m_entries[i].m_atom == atom)
            return &part.m_entries[i];
    for (std::size_t i = from; i-- > 0;)
        if (part.m_entries[i].m_atom == atom)
            return &part.m_entries[i];
    return nullptr;
}

void TIS_PHYSICAL_TIMING_API::ask_atom_part(void* part_record)
{
    ATOM_TYPES::PART& part = *static_cast<ATOM_TYPES::PART*>(part_record);
    const ATOM_TYPES& owner = *part.m_owner;
    std::bitset<TINFO_NETLIST_MAX> met;
    if (owner.m_proxy != nullptr)
        part.m_marks.reserve(2 * part.m_count);  // two an atom (blocks of two, the common case)
    // Whether the block of the part's last entry before `index` whose block was asked and is
    // held marks the atom `id` handled.
    const auto is_marked_by_previous = [&part](std::size_t index, unsigned id) {
        for (std::size_t i = index; i-- > 0;)
        {
            const ATOM_TYPES::ENTRY& previous = part.m_entries[i];
            if (!previous.m_block_members_known)
                continue;
            const unsigned* const marks = part.m_marks.data() + previous.m_marks_first;
            return std::find(marks, marks + previous.m_mark_count, id) != marks + previous.m_mark_count;
        }
        return false;
    };
    // Spread over threads, a thread mostly asks the next part after this one (the job hands out
    // neighbouring items): its atoms are asked for now, to be there when it starts.
    if (owner.m_proxy != nullptr && part.m_index + 1 < owner.m_parts.size())
    {
        const ATOM_TYPES::PART& next = *owner.m_parts[part.m_index + 1];
        for (std::size_t i = 0; i < next.m_count; ++i)
        {
            __builtin_prefetch(next.m_atoms[i]);
            __builtin_prefetch(reinterpret_cast<const char*>(next.m_atoms[i]) + 32);
        }
    }
    // The atoms' ids and types first: the reads of the part's atoms wait on memory side by
    // side, and the blocks below find their atoms' ids and types here.
    for (std::size_t i = 0; i < part.m_count; ++i)
    {
        const CDB_ATOM_NODE* const atom = part.m_atoms[i];
        part.m_entries[i] = ATOM_TYPES::ENTRY{atom, static_cast<unsigned>(atom->get_id()), atom->get_atom_type(), -1,
                                  TINFO_NETLIST_INVALID, 0, 0, false, false, false, 0, 0};
    }
    // The blocks' places and atom lists next, the lists fetched side by side while the types
    // are asked; a block below takes its atom list from here.
    std::array<int, ATOM_TYPES::ATOM_PART_SIZE> block_indexes{};
    std::array<const U2B_ATOM_CONTENT*, ATOM_TYPES::ATOM_PART_SIZE> block_atoms{};
    if (owner.m_proxy != nullptr)
    {
        for (std::size_t i = 0; i < part.m_count; ++i)
        {
            block_indexes[i] = owner.m_proxy->get_block_index(part.m_entries[i].m_id);
            block_atoms[i] = owner.m_proxy->get_block_atoms(block_indexes[i]);
            if (block_atoms[i] != nullptr)
                __builtin_prefetch(block_atoms[i]->data());
        }
    }
    // Each atom's types in turn, in a vector the thread keeps for its next part.
    thread_local std::vector<TINFO_NETLIST_ENUM> types;
    // The types met, in one allocation (a part holds few types).
    part.m_met.reserve(part.m_count);
    for (std::size_t i = 0; i < part.m_count; ++i)
    {
        ATOM_TYPES::ENTRY& entry = part.m_entries[i];
        const CDB_ATOM_NODE* atom = entry.m_atom;
        owner.m_translators->get_bcm_ip_type(atom, types);
        for (TINFO_NETLIST_ENUM type : types)
            if (is_first_sight(type, met))
                part.m_met.push_back(type);
        entry.m_count = static_cast<std::uint32_t>(types.size());
        if (types.size() == 1)
        {
            entry.m_type = types.front();
        }
        else if (!types.empty())
        {
            if (part.m_more_types.size() > UINT32_MAX - types.size())
                TIS_INTERNAL_ERROR("atom_types->m_more_types.size() <= UINT32_MAX");
            entry.m_first = static_cast<std::uint32_t>(part.m_more_types.size());
            part.m_more_types.insert(part.m_more_types.end(), types.begin(), types.end());
        }
        if (owner.m_proxy != nullptr && !is_marked_by_previous(i, entry.m_id))
        {
            entry.m_block_asked = true;
            entry.m_block_index = block_indexes[i];
            // The effects of the block's atoms on a list of it, read here beside the other parts.
            if (const U2B_ATOM_CONTENT* members = block_atoms[i])
            {
                if (part.m_marks.size() > UINT32_MAX - members->size())
                    TIS_INTERNAL_ERROR("part.m_marks.size() <= UINT32_MAX");
                entry.m_block_members_known = true;
                entry.m_marks_first = static_cast<std::uint32_t>(part.m_marks.size());
                for (const CDB_ATOM_NODE* member : *members)
                {
                    // A block's atoms are mostly the part's own, read above; an atom from
                    // elsewhere is read here.
                    const ATOM_TYPES::ENTRY* const known = find_part_entry(part, i, member);
                    const unsigned id = known != nullptr ? known->m_id : static_cast<unsigned>(member->get_id());
                    const ATOM_EFFECT effect =
                        atom_effect(known != nullptr ? known->m_atom_type : member->get_atom_type());
                    if (effect.m_marks_handled)
                        part.m_marks.push_back(id);
                    entry.m_block_serial = entry.m_block_serial || effect.m_makes_serial;
                }
                entry.m_mark_count = static_cast<std::uint32_t>(part.m_marks.size()) - entry.m_marks_first;
            }
        }
        const bool first_atom = i == 0;
        part.m_least_id = first_atom ? entry.m_id : std::min(part.m_least_id, entry.m_id);
        part.m_greatest_id = first_atom ? entry.m_id : std::max(part.m_greatest_id, entry.m_id);
    }
}

bool TIS_PHYSICAL_TIMING_API::annotate_timing(TIS_U2B_PROXY* proxy, CDB_ATOM_NODE_ITERATOR first,
                                              CDB_ATOM_NODE_ITERATOR end, int mode)
{
    static const bool parallel = cfg_is_on_once("TIS_ENABLE_PARALLEL_BCM_ANNOTATION", true);
    return run_annotation(proxy, first, end, mode, false, parallel);
}

bool TIS_PHYSICAL_TIMING_API::incremental_annotate_timing(TIS_U2B_PROXY* proxy,
                                                          std::list<CDB_ATOM_NODE*>::const_iterator first,
                                                          std::list<CDB_ATOM_NODE*>::const_iterator end, int mode)
{
    static const bool parallel = cfg_is_on_once("TIS_ENABLE_PARALLEL_BCM_ANNOTATION", true);
    return run_annotation(proxy, first, end, mode, true, parallel);
}

template <class ITERATOR>
bool TIS_PHYSICAL_TIMING_API::run_annotation(TIS_U2B_PROXY* proxy, ITERATOR first, ITERATOR end, int mode,
                                             bool incremental, bool parallel_switch)
{
    const GEN_PROFILER run_profile(TIS_MODULE_TAG, "TIS Physical Timing Annotation", PROFILE_LEVEL, "DAT - Cell");
    // The run's records, each kind in blocks that never move (a list's tasks side by side).
    RECORD_BLOCKS<TIS_ANNOTATION_TASK> tasks;
    RECORD_BLOCKS<TIS_ANNOTATION_TASK_LIST> task_lists;
    std::vector<TIS_ANNOTATION_TASK_LIST*> serial_lists;
    std::vector<TIS_ANNOTATION_TASK_LIST*> parallel_lists;
    // The parallel share's threads: the set-up's questions use them too.
    int threads = 0;
    PUT_THREAD_POLICY policy = PUT_THREAD_POLICY_EXACT;
    if (parallel_switch)
    {
        threads = std::max(tis_get_load_switches().num_threads_for_parallel_cell_dat, 1);
        if (tis_get_load_switches().num_threads_for_parallel_cell_dat == -1)
        {
            threads = PUT_PROCESSOR_MANAGER::get_max_threads(2147483647);
            policy = PUT_THREAD_POLICY_DEFAULT;
        }
    }
    {
        const GEN_PROFILER setup_profile(TIS_MODULE_TAG, "Setup Annotation (Serial)", PROFILE_LEVEL);
        CDB_CHIP_DB_ENTRY* chip_entry = proxy->get_chip_entry();
        if (chip_entry == nullptr)
            TIS_INTERNAL_ERROR("chip_entry != 0");
        // The types of every atom of the range: asked once.  Their blocks' places too when the
        // questions are spread over threads; on the calling thread alone, only those of the atoms
        // that make tasks are looked up, below.
        ATOM_TYPES atom_types;
        const std::vector<TINFO_NETLIST_ENUM> new_types =
            collect_types(first, end, &atom_types, proxy, threads, policy);
        if (!m_transient_info_initialized)
            initialize_transient_info(chip_entry, new_types);
        else if (!new_types.empty())
            load_timing_corners(chip_entry, new_types);
        const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
        cga_init_for(device != nullptr && device->get_basic_info() != nullptr
                         ? device->get_basic_info()->get_family_enum()
                         : static_cast<DEV_FAMILY_ENUM>(0));

        const std::size_t atom_count = atom_types.m_atom_count;
        PHYSICAL_TIMING_RUNS_HANDLED_ATOMS handled(atom_count, atom_types.m_least_id, atom_types.m_greatest_id);
        // The annotator of each type, looked up once per run.
        std::bitset<TINFO_NETLIST_MAX> loaded;
        std::array<const TIS_PHYSICAL_TIMING_ANNOTATOR*, TINFO_NETLIST_MAX> annotators{};
        parallel_lists.reserve(atom_count);
        // The range once more, as collected (every atom is there and none is null).
        for (const ATOM_TYPES::PART* part : atom_types.m_parts)
        {
            for (std::size_t e = 0; e < part->m_count; ++e)
            {
                const ATOM_TYPES::ENTRY& entry = part->m_entries[e];
                const CDB_ATOM_NODE* atom = entry.m_atom;
                if (entry.m_count == 0 || handled.contains(entry.m_id))
                    continue;
                TIS_ANNOTATION_TASK* const first_task = tasks.take(entry.m_count);
                std::size_t task_count = 0;
                bool serial = false;
                const TINFO_NETLIST_ENUM* types = part->types_of(entry);
                int block_index = entry.m_block_index;
                bool block_asked = entry.m_block_asked;
                for (std::uint32_t t = 0; t < entry.m_count; ++t)
                {
                    const TINFO_NETLIST_ENUM type = types[t];
                    if (type == TINFO_NETLIST_INVALID)
                        TIS_INTERNAL_ERROR("task->m_netlist_type != TINFO_NETLIST_INVALID");
                    const auto index = static_cast<std::size_t>(type);
                    const TIS_PHYSICAL_TIMING_ANNOTATOR* annotator;
                    if (index < loaded.size() && loaded.test(index))
                    {
                        annotator = annotators[index];
                    }
                    else
                    {
                        load_block_annotator(type);  // a type out of range is a fatal internal error
                        annotator = get_block_annotator(type);
                        annotators[index] = annotator;
                        loaded.set(index);
                    }
                    if (annotator == nullptr)
                        continue;
                    if (mode == 1)
                    {
                        if (!annotator->is_prefit_enabled())
                            continue;
                    }
                    else if (mode != 0)
                    {
                        TIS_INTERNAL_ERROR("Unrecognized annotation mode");
                    }
                    if (type == 119 || type == 120 || type == 148 || type == 149)
                    {
                        const U2B_CONFIG_DB* config_db = proxy->get_u2b_config_db();
                        if (config_db == nullptr || config_db->lookup_config(atom) == nullptr)
                        {
                            if (proxy->is_post_fit())
                                TIS_INTERNAL_ERROR("!u2b_proxy->is_post_fit()");
                            continue;
                        }
                    }
                    TIS_ANNOTATION_TASK& task = first_task[task_count++];
                    task.m_netlist_type = type;
                    task.m_is_incremental = incremental;
                    if (!block_asked)
                    {
                        block_index = proxy->get_block_index(entry.m_id);
                        block_asked = true;
                    }
                    task.m_bcm_content =
                        proxy->get_bcm_content(atom, block_index, task.m_block_atoms, task.m_atom_content, type);
                    if (task.m_block_atoms != nullptr && entry.m_block_members_known)
                    {
                        // The same atoms as asked for beside the other parts.
                        for (std::uint32_t k = 0; k < entry.m_mark_count; ++k)
                            handled.insert(part->m_marks[entry.m_marks_first + k]);
                        serial = serial || entry.m_block_serial;
                    }
                    else
                    {
                        for (const CDB_ATOM_NODE* member : task.get_atoms())
                            apply_atom_type(member, handled, serial);
                    }
                }
                tasks.give_back(entry.m_count - task_count);
                if (task_count != 0)
                {
                    TIS_ANNOTATION_TASK_LIST* task_list = task_lists.take(1);
                    task_list->m_first = first_task;
                    task_list->m_count = task_count;
                    (serial ? serial_lists : parallel_lists).push_back(task_list);
                }
            }
        }
    }

    if (!parallel_switch)
    {
        serial_lists.insert(serial_lists.end(), parallel_lists.begin(), parallel_lists.end());
        parallel_lists.clear();
    }
    tis_debug_printf("BCM annotation processing %d serial tasks and %d parallel tasks",
                     static_cast<int>(serial_lists.size()), static_cast<int>(parallel_lists.size()));
    {
        const GEN_PROFILER serial_profile(TIS_MODULE_TAG, "Do Annotation (Serial)", PROFILE_LEVEL);
        TIS_CELL_ARC_TABLE table;
        for (TIS_ANNOTATION_TASK_LIST* task_list : serial_lists)
        {
            TIS_ANNOTATION_JOB job{this, &task_list, 1, proxy, mode};
            job.m_table = &table;
            run_task_list(&job);
        }
    }
    if (parallel_switch)
    {
        const GEN_PROFILER parallel_profile(TIS_MODULE_TAG, "Do Annotation (Parallel)", PROFILE_LEVEL);
        // The threads keep their lists' arcs in shares of their own; the cache keeps the shares'
        // blocks, whose arcs the hand-over lends to its entries.
        TIS_ANNOTATION_SHARES shares(std::min<std::size_t>(static_cast<std::size_t>(std::max(threads, 1)),
                                                           parallel_lists.size()),
                                     m_delay_cache);
        const std::unique_ptr<PUT_SPMD_JOB_VOID_PTR> job(
            PUT_SPMD_JOB_VOID_PTR::create_job(&TIS_PHYSICAL_TIMING_API::run_task_list, threads, policy, false, nullptr,
                                              nullptr));
        // Neighbouring lists per work item, as many as leave every thread at least
        // PARALLEL_ITEMS_PER_THREAD items to take.
        const std::size_t per_item = std::clamp<std::size_t>(
            parallel_lists.size() / (PARALLEL_ITEMS_PER_THREAD * static_cast<std::size_t>(std::max(threads, 1))), 1,
            PARALLEL_LISTS_PER_ITEM);
        RECORD_BLOCKS<TIS_ANNOTATION_JOB> jobs;
        // The arcs enter the cache as the lists would have stored them one after another, most
        // of them while the job still runs.
        TIS_ANNOTATION_HAND_OVER hand_over(m_delay_cache, (parallel_lists.size() + per_item - 1) / per_item);
        for (std::size_t first = 0; first < parallel_lists.size(); first += per_item)
        {
            TIS_ANNOTATION_JOB* record = jobs.take(1);
            *record = TIS_ANNOTATION_JOB{this, parallel_lists.data() + first,
                                         std::min(per_item, parallel_lists.size() - first), proxy, mode};
            record->m_shares = &shares;
            hand_over.add_item(record);
            job->add_work_item(record);
        }
        job->run();
        hand_over.finish();
    }
    if (m_dump_debug_info)
        dump_netlists("tis_physical_timing");
    if (m_dump_debug_dot)
        write_dot_file(first, end, "tis_physical_timing" + get_timing_model_string() + ".dot");
    return true;
}

template <class ITERATOR>
void TIS_PHYSICAL_TIMING_API::write_dot_file(ITERATOR first, ITERATOR end, const std::string& file_name) const
{
    std::string text = "digraph drc {\ncenter = true\nsize=\"7.5,10\"\nfontsize=30\n";
    std::vector<TAPI_TIMING_EDGE_ARC> arcs;
    for (ITERATOR it = first; it != end; ++it)
    {
        const CDB_ATOM_NODE* atom = *it;
        if (atom == nullptr)
            TIS_INTERNAL_ERROR("atom != NULL");
        const std::string path = dot_text(atom->get_instance_name().get_hierarchy_path());
        arcs.clear();
        if (m_delay_cache != nullptr && m_delay_cache->get_cell_arcs(static_cast<unsigned>(atom->get_id()), arcs))
        {
            for (const TAPI_TIMING_EDGE_ARC& arc : arcs)
            {
                TAPI_TIMING_EDGE_DELAYS d = arc.m_delays;
                tis_merge_edge_delays_by_output_edge(&d);
                const float* v = d.m_delays;
                const std::string label = tis_format(
                    "max(rr=%f, rf=%f, fr=%f, ff=%f)\\n min(rr=%f, rf=%f, fr=%f, ff=%f)", double(v[4] * 1e12f),
                    double(v[5] * 1e12f), double(v[6] * 1e12f), double(v[7] * 1e12f), double(v[0] * 1e12f),
                    double(v[1] * 1e12f), double(v[2] * 1e12f), double(v[3] * 1e12f));
                text += dot_edge(dot_port_label(path, tis_get_port_type_name(arc.m_source), arc.m_source.m_index),
                                 dot_port_label(path, tis_get_port_type_name(arc.m_destination),
                                                arc.m_destination.m_index),
                                 label);
            }
        }
        for (const auto& iterm : atom->get_iterms())
        {
            const CDB_ATOM_OTERM* source = iterm->get_source();
            if (!iterm->has_usage() || source == nullptr || !iterm->is_connected())
                continue;
            const std::string driver = dot_text(source->get_my_node()->get_instance_name().get_hierarchy_path());
            text += dot_edge(dot_port_label(driver, DB_OUTPUT_PORT_TYPE_STRING[source->get_port_type()],
                                            source->get_literal_index()),
                             dot_port_label(path, DB_INPUT_PORT_TYPE_STRING[iterm->get_port_type()],
                                            iterm->get_literal_index()),
                             " RE ");
        }
    }
    text += "}\n";
    SUITE_FILE_REPLACE file(file_name);
    if (!(file.open() && file.write(text.data(), text.size()) && file.commit()))
        tis_debug_printf("Cannot write the DOT file %s: %s", file_name.c_str(), file.failure_text().c_str());
}
