// Persistent classes of the timing store: the element records, the class records (roots
// first) and the serialisers, each one routine that writes when the segment writes and reads
// when it reads.
//
// A store file comes from outside: every check on what was read (repeated keys, counts that
// do not match what they count, a node reached twice from the node list) goes through
// pdb_internal_error, which refuses the file as damaged while reading.
#include <climits>
#include <cstdint>
#include <map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "ombrel_internal_error.h"
#include "pdb.h"
#include "tis_advanced_parasitic_data.h"
#include "tis_db_manager_impl.h"
#include "tis_delay_map.h"
#include "tis_lut_input_to_combout_index_delays.h"
#include "tis_manager.h"
#include "tis_manager_impl.h"
#include "tis_physical_timing_api.h"
#include "tis_fpga_re_delay_tree.h"
#include "tis_re_delay_tree.h"
#include "tis_re_delay_tree_netlist.h"
#include "tis_util.h"

using TIS_PDB_SEGMENT = PDB_SEGMENT_TEMPLATE<PDB_DDB_SEG_BASE>;

namespace
{
#define TIS_PDB_ITEM(name)          \
    do                              \
    {                               \
        seg.m_line = __LINE__;      \
        seg.m_member_name = (name); \
    } while (0)

struct TIS_PDB_SCOPE
{
    std::uint64_t context;
    std::int64_t displacement;
};

TIS_PDB_SCOPE tis_pdb_begin(TIS_PDB_SEGMENT& seg, const PDB_THUNK_INFO* record, void* object)
{
    TIS_PDB_SCOPE scope{seg.m_context, seg.m_displacement};
    seg.begin_object(record, object);
    return scope;
}

void tis_pdb_end(TIS_PDB_SEGMENT& seg, const TIS_PDB_SCOPE& scope)
{
    seg.m_displacement = scope.displacement;
    seg.m_context = scope.context;
    seg.end_object();
}

// A pointer to an object that its holder alone owns and frees.  It is stored as any pointer;
// when reading, the framework is told that no other pointer may reach the object, so a file
// that makes two owners share one is refused instead of freeing it twice.
template <class T>
void tis_pdb_owned_ptr(TIS_PDB_SEGMENT& seg, T** pointer, const PDB_THUNK_INFO* record)
{
    if (seg.m_is_reading)
        seg.value_object_ptr(pointer, record);
    else
        seg.value_ptr(pointer, record);
}

void tis_pdb_bool(TIS_PDB_SEGMENT& seg, bool& value)
{
    value = seg.value_bool(value);
}

// Element count of a collection, checked against the framework's bound.
std::uint32_t tis_pdb_count(TIS_PDB_SEGMENT& seg, std::size_t size)
{
    if (!seg.m_is_reading && size > 0xFFFFFFFFull)
        pdb_internal_error("stsize <= UINT_MAX");
    std::uint32_t count = static_cast<std::uint32_t>(size);
    seg.count_u32(count);
    if (count >= PDB_MAX_COLLECTION_SIZE)
        pdb_internal_error("size < PDB_MAX_COLLECTION_SIZE");
    return count;
}

// Keyed tables (QTL_HASH, QTL_HASH_LITE): count, then "Key" and "Val" per entry.  A key read
// twice refuses the file.
template <class H, class KEY_IO, class VALUE_IO>
void tis_pdb_hash(TIS_PDB_SEGMENT& seg, H& table, std::size_t size, const PDB_THUNK_INFO* key_record,
                  KEY_IO&& key_io, VALUE_IO&& value_io)
{
    const std::int64_t displacement = seg.m_displacement;
    const std::uint32_t count = tis_pdb_count(seg, size);
    seg.begin_collection();
    seg.m_element_index = 0;
    if (seg.m_is_reading)
    {
        for (std::uint32_t i = 0; i < count; ++i)
        {
            seg.m_member_name = "Key";
            auto key = key_io(seg, nullptr);
            if (table.find(key) != nullptr)
            {
                pdb_internal_error("size == (UINT)_map.size()");
                break;
            }
            seg.m_member_name = "Val";
            value_io(seg, table.find_or_insert(key));
            ++seg.m_element_index;
        }
    }
    else
    {
        table.for_each([&](const auto& key, auto& value) {
            seg.m_member_name = "Key";
            key_io(seg, &key);
            seg.m_member_name = "Val";
            value_io(seg, const_cast<std::remove_const_t<std::remove_reference_t<decltype(value)>>&>(value));
            ++seg.m_element_index;
        });
    }
    seg.map_key_type(seg.m_position, key_record);
    seg.m_displacement = displacement;
    seg.m_element_index = -1;
    seg.end_collection();
}

// --- Element records -----------------------------------------------------------------------

void tis_pdb_element_int(PDB_BASE_SEGMENT& seg, void* p)
{
    static_cast<TIS_PDB_SEGMENT&>(seg).value_int(static_cast<int*>(p));
}

void tis_pdb_element_u64(PDB_BASE_SEGMENT& seg, void* p)
{
    static_cast<TIS_PDB_SEGMENT&>(seg).value_uint64(static_cast<unsigned long long*>(p));
}

void tis_pdb_element_u8(PDB_BASE_SEGMENT& seg, void* p)
{
    static_cast<TIS_PDB_SEGMENT&>(seg).value_uchar(static_cast<unsigned char*>(p));
}

void tis_pdb_element_cga(PDB_BASE_SEGMENT& seg, void* p)
{
    static_cast<TIS_PDB_SEGMENT&>(seg).value_enum(static_cast<CGA_UINT_DATA_ENUM*>(p));
}

void tis_pdb_model_corner(TIS_PDB_SEGMENT& seg, TIS_DB_MANAGER_PERSISTENT_INFO::KEY& key)
{
    seg.begin_group();
    seg.m_line = 916;
    seg.m_member_name = "obj_ref.first";
    seg.value_enum(&key.first);
    seg.m_line = 918;
    seg.m_member_name = "obj_ref.second";
    seg.value_enum(&key.second);
    seg.end_group();
}

void tis_pdb_element_model_corner(PDB_BASE_SEGMENT& seg, void* p)
{
    tis_pdb_model_corner(static_cast<TIS_PDB_SEGMENT&>(seg), *static_cast<TIS_DB_MANAGER_PERSISTENT_INFO::KEY*>(p));
}

#define TIS_PDB_ELEMENT(T, name, serialise) PDB_ELEMENT_THUNK<T> name(serialise, TIS_MODULE_TAG, "h/pdb_classid_sys", 503)

TIS_PDB_ELEMENT(CGA_UINT_DATA_ENUM, s_cga_thunk, &tis_pdb_element_cga);
TIS_PDB_ELEMENT(int, s_int_thunk, &tis_pdb_element_int);
TIS_PDB_ELEMENT(unsigned long long, s_u64_thunk, &tis_pdb_element_u64);
TIS_PDB_ELEMENT(unsigned char, s_u8_thunk, &tis_pdb_element_u8);
TIS_PDB_ELEMENT(TIS_DB_MANAGER_PERSISTENT_INFO::KEY, s_model_corner_thunk, &tis_pdb_element_model_corner);
TIS_PDB_ELEMENT(unsigned, s_unsigned_thunk, &tis_pdb_element_int);
}  // namespace

// --- Class records -------------------------------------------------------------------------

#define TIS_PDB_FILE "tsm/tis/ombrel__pdb"

PDB_CLASS_THUNK<TIS_DEVICE> TIS_DEVICE::s_thunk(0x3c71aaa7u, TIS_MODULE_TAG, TIS_PDB_FILE, 41);
PDB_CLASS_THUNK<TIS_UTIL> TIS_UTIL::s_thunk(0xa6aebdabu, TIS_MODULE_TAG, TIS_PDB_FILE, 56);
PDB_CLASS_THUNK<TIS_UTIL_WITH_DELAY_CHAIN_INFO> TIS_UTIL_WITH_DELAY_CHAIN_INFO::s_thunk(&TIS_UTIL::s_thunk, 0xce2f2aacu,
                                                                                      TIS_MODULE_TAG, TIS_PDB_FILE,
                                                                                      70);
PDB_CLASS_THUNK<TIS_UTIL_WITH_IO_TYPE> TIS_UTIL_WITH_IO_TYPE::s_thunk(&TIS_UTIL::s_thunk, 0x4d7016b8u, TIS_MODULE_TAG,
                                                                    TIS_PDB_FILE, 84);
PDB_CLASS_THUNK<TIS_DIRECTOR> TIS_DIRECTOR::s_thunk(0xad664129u, TIS_MODULE_TAG, TIS_PDB_FILE, 2272);
PDB_CLASS_THUNK<TIS_LUT_INPUT_TO_COMBOUT_INDEX_DELAYS>
    TIS_LUT_INPUT_TO_COMBOUT_INDEX_DELAYS::s_thunk(0x253a630bu, TIS_MODULE_TAG, TIS_PDB_FILE, 2284);
PDB_CLASS_THUNK<TIS_KEY_TO_DELAY_MAP> TIS_KEY_TO_DELAY_MAP::s_thunk(0x13e67325u, TIS_MODULE_TAG, TIS_PDB_FILE, 2367);
PDB_CLASS_THUNK<TIS_KEY_TO_POWER_INFO_MAP_4> TIS_KEY_TO_POWER_INFO_MAP_4::s_thunk(0x37261db7u, TIS_MODULE_TAG,
                                                                                TIS_PDB_FILE, 2379);
PDB_CLASS_THUNK<TIS_DELAY_MAP> TIS_DELAY_MAP::s_thunk(0xee3bfe9bu, TIS_MODULE_TAG, TIS_PDB_FILE, 2392);
PDB_CLASS_THUNK<TIS_KEY_TO_POWER_INFO_MAP> TIS_KEY_TO_POWER_INFO_MAP::s_thunk(0x12673a19u, TIS_MODULE_TAG,
                                                                            TIS_PDB_FILE, 2404);
PDB_CLASS_THUNK<TIS_MANAGER_IMPL> TIS_MANAGER_IMPL::s_thunk(0xfc7b6f1au, TIS_MODULE_TAG, TIS_PDB_FILE, 2434);
PDB_CLASS_THUNK<TIS_RE_DELAY_TREE_NETLIST> TIS_RE_DELAY_TREE_NETLIST::s_thunk(0x9d2341e3u, TIS_MODULE_TAG,
                                                                            TIS_PDB_FILE, 2454);
PDB_ABSTRACT_CLASS_THUNK<TAPI_RE_DELAY_TREE_NODE> TAPI_RE_DELAY_TREE_NODE::s_thunk(0x3c71aaa7u, TIS_MODULE_TAG,
                                                                                TIS_PDB_FILE, 2515);
PDB_ABSTRACT_CLASS_THUNK<TIS_RE_DELAY_TREE_NODE> TIS_RE_DELAY_TREE_NODE::s_thunk(&TAPI_RE_DELAY_TREE_NODE::s_thunk,
                                                                               0x93718f5du, TIS_MODULE_TAG,
                                                                               TIS_PDB_FILE, 2527);
PDB_CLASS_THUNK<TIS_FPGA_RE_DELAY_TREE_NODE> TIS_FPGA_RE_DELAY_TREE_NODE::s_thunk(&TAPI_RE_DELAY_TREE_NODE::s_thunk,
                                                                                0x73bf13acu, TIS_MODULE_TAG,
                                                                                TIS_PDB_FILE, 2539);
PDB_CLASS_THUNK<TIS_GENERAL_INTERCONNECT_ENABLED_BIT_SET>
    TIS_GENERAL_INTERCONNECT_ENABLED_BIT_SET::s_thunk(0x816a8186u, TIS_MODULE_TAG, TIS_PDB_FILE, 2480);
PDB_CLASS_THUNK<TIS_ADVANCED_PARASITIC_DATA> TIS_ADVANCED_PARASITIC_DATA::s_thunk(0xe93da0a8u, TIS_MODULE_TAG,
                                                                                TIS_PDB_FILE, 2492);
PDB_CLASS_THUNK<TIS_MANAGER> TIS_MANAGER::s_thunk(0x6fab5a09u, TIS_MODULE_TAG, TIS_PDB_FILE, 2506);
PDB_CLASS_THUNK<TIS_DB_MANAGER_PERSISTENT_INFO::MANAGER_ENTRY_MAP_PAYLOAD>
    TIS_DB_MANAGER_PERSISTENT_INFO::MANAGER_ENTRY_MAP_PAYLOAD::s_thunk(0xaefe4fd2u, TIS_MODULE_TAG, TIS_PDB_FILE, 2571);
PDB_CLASS_THUNK<TIS_DB_MANAGER_PERSISTENT_INFO> TIS_DB_MANAGER_PERSISTENT_INFO::s_thunk(0x7cfc112cu, TIS_MODULE_TAG,
                                                                                      TIS_PDB_FILE, 2583);
PDB_CLASS_THUNK<TIS_PHYSICAL_TIMING_API> TIS_PHYSICAL_TIMING_API::s_thunk(0x2e387eebu, TIS_MODULE_TAG, TIS_PDB_FILE,
                                                                        2688);

// --- Hooks ---------------------------------------------------------------------------------

#define TIS_PDB_PLAIN_HOOKS(T)                                                                \
    void T::serialize(PDB_SEGMENT& seg) { *this << static_cast<TIS_PDB_SEGMENT&>(seg); }       \
    const PDB_STATIC_THUNK_INFO* T::pdb_thunk_info() const { return &s_thunk; }

#define TIS_PDB_VIRTUAL_HOOKS(T)                                                              \
    void T::serialize(PDB_SEGMENT& seg) { *this << static_cast<TIS_PDB_SEGMENT&>(seg); }       \
    const PDB_VIRTUAL_THUNK_INFO* T::pdb_thunk_info() const { return &s_thunk; }

TIS_PDB_PLAIN_HOOKS(TIS_DIRECTOR)
TIS_PDB_PLAIN_HOOKS(TIS_LUT_INPUT_TO_COMBOUT_INDEX_DELAYS)
TIS_PDB_PLAIN_HOOKS(TIS_KEY_TO_DELAY_MAP)
TIS_PDB_PLAIN_HOOKS(TIS_KEY_TO_POWER_INFO_MAP_4)
TIS_PDB_PLAIN_HOOKS(TIS_DELAY_MAP)
TIS_PDB_PLAIN_HOOKS(TIS_KEY_TO_POWER_INFO_MAP)
TIS_PDB_PLAIN_HOOKS(TIS_MANAGER_IMPL)
TIS_PDB_PLAIN_HOOKS(TIS_GENERAL_INTERCONNECT_ENABLED_BIT_SET)
TIS_PDB_PLAIN_HOOKS(TIS_ADVANCED_PARASITIC_DATA)
TIS_PDB_PLAIN_HOOKS(TIS_MANAGER)
TIS_PDB_VIRTUAL_HOOKS(TIS_UTIL)
TIS_PDB_VIRTUAL_HOOKS(TIS_UTIL_WITH_DELAY_CHAIN_INFO)
TIS_PDB_VIRTUAL_HOOKS(TIS_UTIL_WITH_IO_TYPE)
TIS_PDB_VIRTUAL_HOOKS(TIS_DEVICE)
TIS_PDB_VIRTUAL_HOOKS(TIS_RE_DELAY_TREE_NODE)
TIS_PDB_VIRTUAL_HOOKS(TIS_FPGA_RE_DELAY_TREE_NODE)
TIS_PDB_PLAIN_HOOKS(TIS_RE_DELAY_TREE_NETLIST)

void* TIS_RE_DELAY_TREE_NODE::pdb_this_ptr() const
{
    return const_cast<TIS_RE_DELAY_TREE_NODE*>(this);
}

void* TIS_FPGA_RE_DELAY_TREE_NODE::pdb_this_ptr() const
{
    return const_cast<TIS_FPGA_RE_DELAY_TREE_NODE*>(this);
}

// --- Serialisers ---------------------------------------------------------------------------

void TIS_DB_MANAGER_PERSISTENT_INFO::MANAGER_ENTRY_MAP_PAYLOAD::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("m_exists_on_disk");
    tis_pdb_bool(seg, m_exists_on_disk);
    TIS_PDB_ITEM("m_is_valid_on_disk");
    tis_pdb_bool(seg, m_is_valid_on_disk);
    TIS_PDB_ITEM("m_is_valid_in_memory");
    tis_pdb_bool(seg, m_is_valid_in_memory);
    tis_pdb_end(seg, scope);
}

void TIS_DB_MANAGER_PERSISTENT_INFO::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("m_manager_map");
    const std::int64_t displacement = seg.m_displacement;
    const std::uint32_t count = tis_pdb_count(seg, m_manager_map.size());
    seg.begin_collection();
    seg.m_element_index = 0;
    if (seg.m_is_reading)
    {
        m_manager_map.clear();
        for (std::uint32_t i = 0; i < count; ++i)
        {
            KEY key{};
            seg.m_member_name = "Key";
            tis_pdb_model_corner(seg, key);
            const auto inserted = m_manager_map.emplace(key, MANAGER_ENTRY_MAP_PAYLOAD());
            if (!inserted.second)
            {
                pdb_internal_error("size == (UINT)_map.size()");
                break;
            }
            seg.m_member_name = "Val";
            inserted.first->second << seg;
            ++seg.m_element_index;
        }
    }
    else
    {
        for (auto& item : m_manager_map)
        {
            KEY key = item.first;
            seg.m_member_name = "Key";
            tis_pdb_model_corner(seg, key);
            seg.m_member_name = "Val";
            item.second << seg;
            ++seg.m_element_index;
        }
    }
    seg.map_key_type(seg.m_position, &s_model_corner_thunk);
    seg.m_displacement = displacement;
    seg.m_element_index = -1;
    seg.end_collection();
    tis_pdb_end(seg, scope);
}

void TIS_MANAGER::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("m_tis_manager_impl");
    seg.value_ptr(&m_tis_manager_impl, &TIS_MANAGER_IMPL::s_thunk);
    TIS_PDB_ITEM("m_tis_re_netlist");
    tis_pdb_owned_ptr(seg, &m_tis_re_netlist, &TIS_RE_DELAY_TREE_NETLIST::s_thunk);
    TIS_PDB_ITEM("m_parasitic_data");
    tis_pdb_owned_ptr(seg, &m_parasitic_data, &TIS_ADVANCED_PARASITIC_DATA::s_thunk);
    tis_pdb_end(seg, scope);
}

void TIS_MANAGER_IMPL::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("m_dtm_persistent_root_node");
    seg.value_ptr(&m_dtm_persistent_root_node, &DTM_NODE::s_thunk);
    TIS_PDB_ITEM("m_voltage");
    seg.value_int(&m_voltage);
    TIS_PDB_ITEM("m_temperature");
    seg.value_int(&m_temperature);

    TIS_PDB_ITEM("m_dtm_nodes");
    {
        const std::int64_t displacement = seg.m_displacement;
        const std::uint32_t count = tis_pdb_count(seg, m_dtm_nodes.size());
        seg.begin_collection();
        if (seg.m_is_reading)
            m_dtm_nodes.assign(count, nullptr);
        seg.m_member_name = "Val";
        seg.m_element_index = 0;
        for (std::size_t i = 0; i < m_dtm_nodes.size(); ++i)
        {
            seg.m_displacement = i == 0 ? 0 : -static_cast<std::int64_t>(sizeof(DTM_NODE*));
            seg.value_ptr(&m_dtm_nodes[i], &DTM_NODE::s_thunk);
            ++seg.m_element_index;
        }
        seg.m_displacement = displacement;
        seg.m_element_index = -1;
        seg.end_collection();
        if (seg.m_is_reading)
        {
            // The store owns each node once; a node listed twice would be freed twice.
            std::unordered_set<const DTM_NODE*> seen;
            for (const DTM_NODE* node : m_dtm_nodes)
                if (node != nullptr && !seen.insert(node).second)
                {
                    pdb_internal_error("m_dtm_nodes holds a node twice");
                    break;
                }
            rebuild_dtm_node_index();
        }
    }

    TIS_PDB_ITEM("m_tis_director");
    m_tis_director << seg;
    TIS_PDB_ITEM("m_device");
    tis_pdb_owned_ptr(seg, &m_device, &TIS_DEVICE::s_thunk);
    TIS_PDB_ITEM("m_clock_uncertainties");
    m_clock_uncertainties << seg;
    TIS_PDB_ITEM("m_iterm_delays");
    m_iterm_delays << seg;
    TIS_PDB_ITEM("m_input_transition_times");
    m_input_transition_times << seg;
    TIS_PDB_ITEM("m_re_delays");
    m_re_delays << seg;
    TIS_PDB_ITEM("m_power_info");
    m_power_info << seg;
    TIS_PDB_ITEM("m_timing_model");
    seg.value_enum(&m_timing_model);
    TIS_PDB_ITEM("m_timing_corner");
    seg.value_enum(&m_timing_corner);
    TIS_PDB_ITEM("m_lut_input_to_combout_index_delays");
    seg.value_object_ptr(&m_lut_input_to_combout_index_delays, &TIS_LUT_INPUT_TO_COMBOUT_INDEX_DELAYS::s_thunk);
    TIS_PDB_ITEM("m_physical_api");
    tis_pdb_owned_ptr(seg, &m_physical_api, &TIS_PHYSICAL_TIMING_API::s_thunk);
    tis_pdb_end(seg, scope);
}

void TIS_DIRECTOR::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("atom_hash");
    tis_pdb_hash(
        seg, atom_hash, atom_hash.get_entry_count(), &s_int_thunk,
        [](TIS_PDB_SEGMENT& s, const unsigned* key) {
            unsigned value = key != nullptr ? *key : 0u;
            s.value_int(&value);
            return value;
        },
        [](TIS_PDB_SEGMENT& s, int& value) { s.value_int(&value); });
    tis_pdb_end(seg, scope);
}

namespace
{
unsigned long long tis_pdb_delay_key(TIS_PDB_SEGMENT& seg, const TIS_DELAY_KEY* key)
{
    unsigned long long value = key != nullptr ? key->get_key() : 0ull;
    seg.value_uint64(&value);
    return value;
}

template <class MAP>
auto tis_pdb_key_io()
{
    return [](TIS_PDB_SEGMENT& s, const TIS_DELAY_KEY* key) {
        TIS_DELAY_KEY k;
        k.set_key(tis_pdb_delay_key(s, key));
        return k;
    };
}

void tis_pdb_delay_node(TIS_PDB_SEGMENT& seg, TIS_KEY_TO_DELAY_MAP_NODE& node)
{
    TIS_PDB_ITEM("m_rise_delay");
    seg.value_float(&node.m_rise_delay);
    TIS_PDB_ITEM("m_fall_delay");
    seg.value_float(&node.m_fall_delay);
    TIS_PDB_ITEM("m_min_rise_delay");
    seg.value_float(&node.m_min_rise_delay);
    TIS_PDB_ITEM("m_min_fall_delay");
    seg.value_float(&node.m_min_fall_delay);
    TIS_PDB_ITEM("m_delay_modification_factor");
    seg.value_float(&node.m_delay_modification_factor);
}

void tis_pdb_power_node(TIS_PDB_SEGMENT& seg, TIS_KEY_TO_POWER_INFO_MAP_4_NODE& node)
{
    TIS_PDB_ITEM("m_rise_slope");
    seg.value_float(&node.m_rise_slope);
    TIS_PDB_ITEM("m_fall_slope");
    seg.value_float(&node.m_fall_slope);
    TIS_PDB_ITEM("m_output_cap");
    seg.value_float(&node.m_output_cap);
}

// A 3 x 7 grid of table pointers, row by row.
template <class T>
void tis_pdb_grid(TIS_PDB_SEGMENT& seg, T* (&grid)[TIS_MAX_PHYSICAL_PORT][TIS_MAX_DELAY])
{
    seg.m_row_index = 0;
    for (unsigned row = 0; row < TIS_MAX_PHYSICAL_PORT; ++row)
    {
        seg.m_element_index = 0;
        for (int column = 0; column < TIS_MAX_DELAY; ++column)
        {
            tis_pdb_owned_ptr(seg, &grid[row][column], &T::s_thunk);
            ++seg.m_element_index;
        }
        seg.m_element_index = -1;
        ++seg.m_row_index;
    }
    seg.m_row_index = -1;
}
}  // namespace

void TIS_KEY_TO_DELAY_MAP::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("m_map");
    tis_pdb_hash(seg, m_map, m_map.size(), &s_u64_thunk, tis_pdb_key_io<MAP>(), &tis_pdb_delay_node);
    tis_pdb_end(seg, scope);
}

void TIS_KEY_TO_POWER_INFO_MAP_4::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("m_map");
    tis_pdb_hash(seg, m_map, m_map.size(), &s_u64_thunk, tis_pdb_key_io<MAP>(), &tis_pdb_power_node);
    tis_pdb_end(seg, scope);
}

void TIS_DELAY_MAP::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("m_delay_map_4");
    tis_pdb_grid(seg, m_delay_map_4);
    TIS_PDB_ITEM("m_delay_map_re_id");
    tis_pdb_owned_ptr(seg, &m_delay_map_re_id, &TIS_KEY_TO_DELAY_MAP::s_thunk);
    tis_pdb_end(seg, scope);
}

void TIS_KEY_TO_POWER_INFO_MAP::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("m_power_info_map_4");
    tis_pdb_grid(seg, m_power_info_map_4);
    tis_pdb_end(seg, scope);
}

void TIS_LUT_INPUT_TO_COMBOUT_INDEX_DELAYS::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    tis_pdb_end(seg, scope);
}

void TIS_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("m_dtm_node");
    seg.value_ptr(&m_dtm_node, &DTM_NODE::s_thunk);
    TIS_PDB_ITEM("m_index");
    seg.value_int(&m_index);
    TIS_PDB_ITEM("m_key");
    seg.value_int(&m_key);
    TIS_PDB_ITEM("m_manager");
    seg.value_ptr(&m_manager, &TIS_MANAGER_IMPL::s_thunk);
    tis_pdb_end(seg, scope);
}

void TIS_UTIL_WITH_DELAY_CHAIN_INFO::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("TIS_UTIL");
    TIS_UTIL::operator<<(seg);
    TIS_PDB_ITEM("m_delay_chain_delay_settings");
    const std::int64_t displacement = seg.m_displacement;
    const std::uint32_t count = tis_pdb_count(seg, m_delay_chain_delay_settings.size());
    seg.begin_collection();
    seg.m_element_index = 0;
    if (seg.m_is_reading)
    {
        m_delay_chain_delay_settings.clear();
        for (std::uint32_t i = 0; i < count; ++i)
        {
            CGA_UINT_DATA_ENUM key{};
            seg.m_member_name = "Key";
            seg.value_enum(&key);
            int value = 0;
            seg.m_member_name = "Val";
            seg.value_int(&value);
            if (!m_delay_chain_delay_settings.emplace(key, value).second)
            {
                pdb_internal_error("size == (UINT)_map.size()");
                break;
            }
            ++seg.m_element_index;
        }
    }
    else
    {
        for (auto& item : m_delay_chain_delay_settings)
        {
            CGA_UINT_DATA_ENUM key = item.first;
            seg.m_member_name = "Key";
            seg.value_enum(&key);
            seg.m_member_name = "Val";
            seg.value_int(&item.second);
            ++seg.m_element_index;
        }
    }
    seg.map_key_type(seg.m_position, &s_cga_thunk);
    seg.m_displacement = displacement;
    seg.m_element_index = -1;
    seg.end_collection();
    tis_pdb_end(seg, scope);
}

void TIS_UTIL_WITH_IO_TYPE::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("TIS_UTIL");
    TIS_UTIL::operator<<(seg);
    TIS_PDB_ITEM("m_dtm_io_type");
    seg.value_enum(&m_dtm_io_type);
    tis_pdb_end(seg, scope);
}

void TIS_DEVICE::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    tis_pdb_end(seg, scope);
}

void TIS_ADVANCED_PARASITIC_DATA::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("m_general_interconnect_enabled_bit_set");
    tis_pdb_owned_ptr(seg, &m_general_interconnect_enabled_bit_set, &TIS_GENERAL_INTERCONNECT_ENABLED_BIT_SET::s_thunk);
    tis_pdb_end(seg, scope);
}

namespace
{
// A counted array: the count member, then the array of that many elements.  A negative count
// refuses the file.
template <class T>
void tis_pdb_counted_array(TIS_PDB_SEGMENT& seg, T*& array, int& count, const PDB_THUNK_INFO* element)
{
    seg.value_enum(&count);
    if (count < 0)
    {
        pdb_internal_error("count >= 0");
        return;
    }
    seg.value_array(&array, element, static_cast<unsigned>(count), false);
}

int tis_pdb_bytes(int bits)
{
    return static_cast<int>((static_cast<long long>(bits) + 7) / 8);
}
}  // namespace

void TIS_GENERAL_INTERCONNECT_ENABLED_BIT_SET::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("m_initialised");
    tis_pdb_bool(seg, m_initialised);
    TIS_PDB_ITEM("m_bit_array_size");
    seg.value_int(&m_bit_array_size);
    TIS_PDB_ITEM("m_special_bit_array_size");
    seg.value_int(&m_special_bit_array_size);
    if (seg.m_is_reading && (m_bit_array_size < 0 || m_special_bit_array_size < 0))
    {
        pdb_internal_error("bit array sizes >= 0");
        tis_pdb_end(seg, scope);
        return;
    }
    // The arrays hold whole bytes: (bits + 7) / 8 of them.
    int bytes = tis_pdb_bytes(m_bit_array_size);
    TIS_PDB_ITEM("m_bit_array");
    tis_pdb_counted_array(seg, m_bit_array, bytes, &s_u8_thunk);
    if (bytes != tis_pdb_bytes(m_bit_array_size))
        pdb_internal_error("n == cn");
    int special_bytes = tis_pdb_bytes(m_special_bit_array_size);
    TIS_PDB_ITEM("m_special_bit_array");
    tis_pdb_counted_array(seg, m_special_bit_array, special_bytes, &s_u8_thunk);
    if (special_bytes != tis_pdb_bytes(m_special_bit_array_size))
        pdb_internal_error("n == cn");
    TIS_PDB_ITEM("m_special_max_num_bits");
    seg.value_int(&m_special_max_num_bits);
    TIS_PDB_ITEM("m_num_of_blocks");
    seg.value_int(&m_num_of_blocks);
    TIS_PDB_ITEM("m_nx");
    seg.value_int(&m_nx);
    TIS_PDB_ITEM("m_ny");
    seg.value_int(&m_ny);
    if (seg.m_is_reading &&
        (m_nx < 0 || m_ny < 0 || static_cast<long long>(m_nx) * m_ny != m_num_of_blocks || m_special_max_num_bits < 0))
    {
        pdb_internal_error("m_num_of_blocks == m_nx * m_ny");
        tis_pdb_end(seg, scope);
        return;
    }
    int blocks = m_num_of_blocks;
    TIS_PDB_ITEM("m_special_sram_start");
    tis_pdb_counted_array(seg, m_special_sram_start, blocks, &s_int_thunk);
    if (blocks != m_num_of_blocks)
        pdb_internal_error("n == cn");
    // An array stored as absent must be empty: the bit operations index every array by its size.
    if (seg.m_is_reading && ((m_bit_array == nullptr && bytes > 0) ||
                             (m_special_bit_array == nullptr && special_bytes > 0) ||
                             (m_special_sram_start == nullptr && m_num_of_blocks > 0)))
    {
        pdb_internal_error("array != 0");
        tis_pdb_end(seg, scope);
        return;
    }
    if (seg.m_is_reading && m_special_sram_start != nullptr)
        for (int k = 0; k < m_num_of_blocks; ++k)
            if (m_special_sram_start[k] < 0 || m_special_sram_start[k] > m_special_bit_array_size)
            {
                pdb_internal_error("m_special_sram_start[special_index] >= 0");
                break;
            }
    tis_pdb_end(seg, scope);
}

void TIS_RE_DELAY_TREE_NETLIST::operator<<(TIS_PDB_SEGMENT& seg)
{
    // A file that holds one comes from a build that stores it: refuse the file.
    if (seg.m_is_reading)
        pdb_internal_error("not available: TIS_RE_DELAY_TREE_NETLIST::operator<<");
    else
        TIS_INTERNAL_ERROR("not available: TIS_RE_DELAY_TREE_NETLIST::operator<<");
}

void TIS_RE_DELAY_TREE_NODE::operator<<(TIS_PDB_SEGMENT& seg)
{
    // A file that holds one comes from a build that stores it: refuse the file.
    if (seg.m_is_reading)
        pdb_internal_error("not available: TIS_RE_DELAY_TREE_NODE::operator<<");
    else
        TIS_INTERNAL_ERROR("not available: TIS_RE_DELAY_TREE_NODE::operator<<");
}

void TIS_FPGA_RE_DELAY_TREE_NODE::operator<<(TIS_PDB_SEGMENT& seg)
{
    // A file that holds one comes from a build that stores it: refuse the file.
    if (seg.m_is_reading)
        pdb_internal_error("not available: TIS_FPGA_RE_DELAY_TREE_NODE::operator<<");
    else
        TIS_INTERNAL_ERROR("not available: TIS_FPGA_RE_DELAY_TREE_NODE::operator<<");
}

void TIS_PHYSICAL_TIMING_API::operator<<(TIS_PDB_SEGMENT& seg)
{
    // A file that holds one comes from a build that stores it: refuse the file.
    if (seg.m_is_reading)
        pdb_internal_error("not available: TIS_PHYSICAL_TIMING_API::operator<<");
    else
        TIS_INTERNAL_ERROR("not available: TIS_PHYSICAL_TIMING_API::operator<<");
}
