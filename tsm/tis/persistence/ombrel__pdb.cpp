// Persistent classes of the timing store: the element records, the class records (roots
// first) and the serialisers, each one routine that writes when the segment writes and reads
// when it reads.
//
// A store file comes from outside: every check on what was read (repeated keys, counts that
// do not match what they count, a node reached twice from the node list) goes through
// pdb_internal_error, which refuses the file as damaged while reading.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <iterator>
#include <map>
#include <memory>
#include <type_traits>
#include <unordered_set>
#include <utility>
#include <vector>

#include "cga_interface.h"
#include "dstr_translator_enums_auto.h"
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
#include "tis_pdb_io.h"
#include "tis_util.h"
#include "tis_wolmerkv_device.h"
#include "tis_gorse_device.h"
#include "tis_hulm_device.h"
#include "tis_physical_timing_annotator.h"
#include "cdb_atom_synth_data.h"
#include "tis_ggx_hssi_util.h"
#include "tis_gorse_ec_util.h"
#include "tis_gorse_ff_util.h"
#include "tis_gorse_io_util.h"
#include "tis_gorse_lcell_comb_util.h"
#include "tis_gorse_lutram_util.h"
#include "tis_gorse_mac_util.h"
#include "tis_gorse_pll_util.h"
#include "tis_gorse_util.h"
#include "tis_hulm_util.h"
#include "tis_wolmerkv_hssi_util.h"
#include "tis_wolmerkv_le_util.h"
#include "tis_wolmerkv_pll_util.h"
#include "tis_wolmerkv_util.h"

namespace
{
// The chain of a key in a keyed table, and the order of keys within a chain as a save writes
// them.
template <class K, class V, class H>
std::uint32_t tis_pdb_chain_of(const QTL_HASH_LITE<K, V, H>& table, const K& key)
{
    // The result must match the bucket in which the table itself files the key, because
    // tis_pdb_hash finds the end of a chain by seeing this number change between two visited
    // entries. With 16 buckets, a hash of 35 gives chain 3. The division needs at least one
    // bucket; the call comes from inside for_each, so the table holds an entry by then.
    return H()(key) % table.bucket_count();
}

// The same computation for the other table type, whose hash is a static function of its traits
// class and whose bucket count has another name. Overloading lets tis_pdb_hash call one name for
// both kinds of table.
template <class K, class V, class TRAITS>
std::uint32_t tis_pdb_chain_of(const QTL_HASH<K, V, TRAITS>& table, const K& key)
{
    return TRAITS::hash(key) % table.get_bucket_count();
}

// Declared without a body on purpose: the two specialisations below pull the key and value types
// out of the table's template arguments, and a table of another kind fails to compile in
// tis_pdb_hash instead of being written with wrong types.
template <class TABLE>
struct TIS_PDB_TABLE_TYPES;
template <class K, class V, class H>
struct TIS_PDB_TABLE_TYPES<QTL_HASH_LITE<K, V, H>>
{
    using KEY = K;
    using VALUE = V;
};
template <class K, class V, class TRAITS>
struct TIS_PDB_TABLE_TYPES<QTL_HASH<K, V, TRAITS>>
{
    using KEY = K;
    using VALUE = V;
};

// Sort key used inside one chain. The overloads turn each key type into an unsigned 64-bit number,
// so that the comparison in tis_pdb_hash is a plain numeric one. A new key type used with
// tis_pdb_hash needs an overload here as well.
std::uint64_t tis_pdb_key_order(unsigned key)
{
    return key;
}

// The number compared here is the one that tis_pdb_delay_key puts into the file, so within a chain
// the stored keys rise as plain unsigned numbers.
std::uint64_t tis_pdb_key_order(const TIS_DELAY_KEY& key)
{
    return key.get_key();
}

// Keyed tables (QTL_HASH, QTL_HASH_LITE): count, then "Key" and "Val" per entry.  A key read
// twice refuses the file.  The entries are written chain by chain, each chain in the order of its
// keys: a chain's order in memory is that of its entries' insertion (a table read back has them
// in the order of the file, reversed), so the bytes saved are the same for the same entries
// whatever order they were added or read in.
template <class H, class KEY_IO, class VALUE_IO>
void tis_pdb_hash(TIS_PDB_SEGMENT& seg, H& table, std::size_t size, const PDB_THUNK_INFO* key_record,
                  KEY_IO&& key_io, VALUE_IO&& value_io)
{
    // The entries' serialisers work on the same segment and may change its displacement. The value
    // found on entry is kept here and put back after the last entry, so the caller's next item
    // does not inherit what an entry left behind.
    const std::int64_t displacement = seg.m_displacement;
    // While writing, the size passed in is what gets stored. While reading, the result is the
    // file's count, and it alone decides how many entries the loop below takes.
    const std::uint32_t count = tis_pdb_count(seg, size);
    seg.begin_collection();
    seg.m_element_index = 0;
    if (seg.m_is_reading)
    {
        // The table is not emptied first. A key that was already in it before the read would
        // therefore meet the test below and count as a repeated key, so the callers must hand over
        // a table that is empty when a read begins.
        for (std::uint32_t i = 0; i < count; ++i)
        {
            seg.m_member_name = "Key";
            auto key = key_io(seg, nullptr);
            // The test has to come before find_or_insert, which would hand back the slot of the
            // first entry and let the second one overwrite it. The table would then hold fewer
            // entries than the count says, which is what the message text expresses. The break
            // ends the loop should the report return.
            if (table.find(key) != nullptr)
            {
                pdb_internal_error("size == (UINT)_map.size()");
                break;
            }
            seg.m_member_name = "Val";
            // The value is read straight into its slot in the table, not into a local copy. The
            // cell arcs of the delay cache depend on this: their value_io keeps the address of the
            // slot for use after this call.
            value_io(seg, table.find_or_insert(key));
            ++seg.m_element_index;
        }
    }
    else
    {
        using KEY = typename TIS_PDB_TABLE_TYPES<H>::KEY;
        using VALUE = typename TIS_PDB_TABLE_TYPES<H>::VALUE;
        // Collects pointers into the table, so neither keys nor values are copied. They stay valid
        // because nothing adds to or removes from the table while it is being written.
        std::vector<std::pair<const KEY*, VALUE*>> chain;
        std::uint32_t chain_index = 0;
        // Sorts and writes what has been collected, then empties the list for the next chain. With
        // an empty list it does nothing, which matters when the first entry lies in a chain other
        // than 0: the change from 0 to that chain triggers a call before anything has been
        // collected.
        const auto write_chain = [&] {
            if (chain.size() > 1)
                std::sort(chain.begin(), chain.end(), [](const auto& a, const auto& b) {
                    // Two keys of one table never compare equal here as long as different keys
                    // give different numbers, so the order is fully determined and does not depend
                    // on how std::sort treats ties.
                    return tis_pdb_key_order(*a.first) < tis_pdb_key_order(*b.first);
                });
            for (const auto& [key, value] : chain)
            {
                seg.m_member_name = "Key";
                key_io(seg, key);
                seg.m_member_name = "Val";
                value_io(seg, *value);
                ++seg.m_element_index;
            }
            chain.clear();
        };
        // Relies on for_each visiting the entries chain by chain. For entries in chains 2, 2 and
        // 5, the first visit flushes an empty list, the second adds to it, the third flushes the
        // two entries of chain 2, and the call after the loop writes the one of chain 5.
        table.for_each([&](const KEY& key, VALUE& value) {
            const std::uint32_t at = tis_pdb_chain_of(table, key);
            if (at != chain_index)
                write_chain();
            chain_index = at;
            chain.emplace_back(&key, &value);
        });
        // The loop flushes a chain when the next one begins, so the last chain has no trigger of
        // its own. Without this call its entries would be missing from the file although the count
        // includes them.
        write_chain();
    }
    // The type record of the keys is noted after the entries, at the position the segment has
    // reached by then, and in the same place for reading and for writing. The two directions must
    // go through the same sequence of segment calls.
    seg.map_key_type(seg.m_position, key_record);
    seg.m_displacement = displacement;
    // Outside a collection the element index is -1. Leaving the last index in place would make the
    // items that follow look like elements of this table.
    seg.m_element_index = -1;
    seg.end_collection();
}

// --- Element records -----------------------------------------------------------------------

void tis_pdb_element_int(PDB_BASE_SEGMENT& seg, void* p)
{
    // The untyped pointer must point to an int or an unsigned. Both are served by this function,
    // as the records s_int_thunk and s_unsigned_thunk show, which works because C++ lets the
    // signed and unsigned forms of one integer type be accessed through each other.
    static_cast<TIS_PDB_SEGMENT&>(seg).value_int(static_cast<int*>(p));
}

// The element form for 64-bit values. Its record s_u64_thunk is also named as the key type of the
// delay and power tables, whose TIS_DELAY_KEY keys are stored as their raw 64-bit number.
void tis_pdb_element_u64(PDB_BASE_SEGMENT& seg, void* p)
{
    static_cast<TIS_PDB_SEGMENT&>(seg).value_uint64(static_cast<unsigned long long*>(p));
}

// The element form for single bytes, used for the two bit arrays of
// TIS_GENERAL_INTERCONNECT_ENABLED_BIT_SET, which are stored byte by byte and not bit by bit.
void tis_pdb_element_u8(PDB_BASE_SEGMENT& seg, void* p)
{
    static_cast<TIS_PDB_SEGMENT&>(seg).value_uchar(static_cast<unsigned char*>(p));
}

// Takes the number as it comes, without a range test. The map of delay chain settings, which names
// this record as its key type, reads its keys through tis_pdb_enum with an upper limit instead.
void tis_pdb_element_cga(PDB_BASE_SEGMENT& seg, void* p)
{
    static_cast<TIS_PDB_SEGMENT&>(seg).value_enum(static_cast<CGA_UINT_DATA_ENUM*>(p));
}

// A key of the list of saved stores: a timing model of 0 to 3 and a timing corner.  A key read
// with `checked` false is taken as it is, for the caller to judge.
void tis_pdb_model_corner(TIS_PDB_SEGMENT& seg, TIS_DB_MANAGER_PERSISTENT_INFO::KEY& key, bool checked = true)
{
    // The two halves of the key form one group, model first and corner second. The same routine
    // reads and writes, so changing the order here changes the file layout in both directions at
    // once.
    seg.begin_group();
    seg.m_line = 916;
    seg.m_member_name = "obj_ref.first";
    if (checked)
        tis_pdb_enum(seg, key.first, DAT_TIMING_MODEL_TYPICAL);
    else
        seg.value_enum(&key.first);
    seg.m_line = 918;
    seg.m_member_name = "obj_ref.second";
    if (checked)
        tis_pdb_enum_if(seg, key.second, &tis_is_timing_corner);
    else
        seg.value_enum(&key.second);
    seg.end_group();
}

// Passes the key with the default of checked, so a key that goes through this element form is held
// to the valid range. The list of saved stores calls tis_pdb_model_corner directly and chooses for
// itself.
void tis_pdb_element_model_corner(PDB_BASE_SEGMENT& seg, void* p)
{
    tis_pdb_model_corner(static_cast<TIS_PDB_SEGMENT&>(seg), *static_cast<TIS_DB_MANAGER_PERSISTENT_INFO::KEY*>(p));
}

// The timing model of a store, or none (DAT_INVALID_MODEL) for a store whose model was never set.
void tis_pdb_timing_model(TIS_PDB_SEGMENT& seg, dat_timing_models& model)
{
    // The lower limit lets DAT_INVALID_MODEL through, which the key of the list of saved stores
    // does not accept in its checked form. Both TIS_MANAGER_IMPL and TIS_PHYSICAL_TIMING_API store
    // their model through this function, so the two always follow the same range.
    tis_pdb_enum_if(seg, model, [](dat_timing_models m) { return m >= DAT_INVALID_MODEL && m <= DAT_TIMING_MODEL_TYPICAL; });
}

// Each element serialiser passes one element of a collection or array.
void tis_pdb_element_util_vector(PDB_BASE_SEGMENT& seg, void* p);
// Both functions are declared ahead because the element records further down take their addresses,
// while their bodies stand with the family devices that use them.
void tis_pdb_element_util_multimap(PDB_BASE_SEGMENT& seg, void* p);
}  // namespace

// The two records of the outside library's port and edge-delay types stay in this source.
template <>
void pdb_serialize<DB_PORT_ID>(PDB_BASE_SEGMENT& base, void* p);
// An explicit specialisation must be declared before its first use, or the compiler would
// instantiate the general template for the type and the later definition would be ill-formed. The
// arc serialiser calls both pdb_serialize forms.
template <>
void pdb_serialize<TAPI_TIMING_EDGE_DELAYS>(PDB_BASE_SEGMENT& base, void* p);
// The types have no s_thunk member of their own, so the general way of finding a class record does
// not serve them. These two specialisations hand out the records that are kept in this source.
template <>
const PDB_VIRTUAL_THUNK_INFO* pdb_static_thunk_info<DB_PORT_ID>(void*);
template <>
const PDB_VIRTUAL_THUNK_INFO* pdb_static_thunk_info<TAPI_TIMING_EDGE_DELAYS>(void*);

// Passed to each class record below as the name of the source, and undefined again at the end of
// the file. It is a fixed text and not __FILE__, so it does not depend on the directory from which
// the source is built.
#define TIS_PDB_FILE "tsm/tis/ombrel__pdb"

// --- Class records (generated: roots before the classes that name them) ------------------
PDB_CLASS_THUNK<CDB_ATOM_SYNTH_DATA> CDB_ATOM_SYNTH_DATA::s_thunk(0x1ae47107u, TIS_MODULE_TAG, TIS_PDB_FILE, 32);
// The hexadecimal number does not identify a class: TIS_DEVICE and TAPI_RE_DELAY_TREE_NODE both
// have 0x3c71aaa7, and many utils share 0xf7a5590a. Code that needs to know the class of an object
// must compare the addresses of the records, as the device checks below do.
PDB_CLASS_THUNK<TIS_DEVICE> TIS_DEVICE::s_thunk(0x3c71aaa7u, TIS_MODULE_TAG, TIS_PDB_FILE, 41);
PDB_CLASS_THUNK<TIS_UTIL> TIS_UTIL::s_thunk(0xa6aebdabu, TIS_MODULE_TAG, TIS_PDB_FILE, 56);
// A derived class passes the address of its base's record as the first argument. Objects with
// dynamic initialisation in one source are constructed from top to bottom, so the base's record
// has to stand above those that name it.
PDB_CLASS_THUNK<TIS_UTIL_WITH_DELAY_CHAIN_INFO> TIS_UTIL_WITH_DELAY_CHAIN_INFO::s_thunk(&TIS_UTIL::s_thunk, 0xce2f2aacu, TIS_MODULE_TAG, TIS_PDB_FILE, 70);
PDB_CLASS_THUNK<TIS_UTIL_WITH_IO_TYPE> TIS_UTIL_WITH_IO_TYPE::s_thunk(&TIS_UTIL::s_thunk, 0x4d7016b8u, TIS_MODULE_TAG, TIS_PDB_FILE, 84);
// TIS_MANAGER_IMPL stores its m_device through the record of TIS_DEVICE, so a family device must
// name that record as its base to be stored and read there. The other two family devices further
// down do the same.
PDB_CLASS_THUNK<TIS_HULM_DEVICE> TIS_HULM_DEVICE::s_thunk(&TIS_DEVICE::s_thunk, 0xd36ee6eau, TIS_MODULE_TAG, TIS_PDB_FILE, 98);
// From here on the utils of the families hang under TIS_UTIL. The util vectors of a device are
// stored through the record of TIS_UTIL, and after a read each util's own record is compared with
// the class that its type demands.
PDB_CLASS_THUNK<TIS_HULM_LCELL_COMB_UTIL> TIS_HULM_LCELL_COMB_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0x58ad1179u, TIS_MODULE_TAG, TIS_PDB_FILE, 112);
PDB_CLASS_THUNK<TIS_HULM_FF_UTIL> TIS_HULM_FF_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0xa0d4d199u, TIS_MODULE_TAG, TIS_PDB_FILE, 126);
PDB_CLASS_THUNK<TIS_HULM_JTAG_UTIL> TIS_HULM_JTAG_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0xf7a5590au, TIS_MODULE_TAG, TIS_PDB_FILE, 140);
PDB_CLASS_THUNK<TIS_HULM_CRC_UTIL> TIS_HULM_CRC_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0xf7a5590au, TIS_MODULE_TAG, TIS_PDB_FILE, 154);
PDB_CLASS_THUNK<TIS_HULM_RU_UTIL> TIS_HULM_RU_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0xf7a5590au, TIS_MODULE_TAG, TIS_PDB_FILE, 168);
PDB_CLASS_THUNK<TIS_HULM_APF_UTIL> TIS_HULM_APF_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0xf7a5590au, TIS_MODULE_TAG, TIS_PDB_FILE, 182);
PDB_CLASS_THUNK<TIS_HULM_OSC_UTIL> TIS_HULM_OSC_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0xf7a5590au, TIS_MODULE_TAG, TIS_PDB_FILE, 196);
PDB_CLASS_THUNK<TIS_HULM_TERMINATION_UTIL> TIS_HULM_TERMINATION_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0xf7a5590au, TIS_MODULE_TAG, TIS_PDB_FILE, 210);
PDB_CLASS_THUNK<TIS_HULM_EC_UTIL> TIS_HULM_EC_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0xc1f15ab7u, TIS_MODULE_TAG, TIS_PDB_FILE, 224);
PDB_CLASS_THUNK<TIS_HULM_CLK_BUF_UTIL> TIS_HULM_CLK_BUF_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0xa9f9fc7cu, TIS_MODULE_TAG, TIS_PDB_FILE, 238);
PDB_CLASS_THUNK<TIS_HULM_DDIO_OUT_UTIL> TIS_HULM_DDIO_OUT_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0x4d7016b8u, TIS_MODULE_TAG, TIS_PDB_FILE, 252);
PDB_CLASS_THUNK<TIS_HULM_DDIO_OE_UTIL> TIS_HULM_DDIO_OE_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0x4d7016b8u, TIS_MODULE_TAG, TIS_PDB_FILE, 266);
PDB_CLASS_THUNK<TIS_HULM_IO_PAD_UTIL> TIS_HULM_IO_PAD_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0xf7a5590au, TIS_MODULE_TAG, TIS_PDB_FILE, 280);
PDB_CLASS_THUNK<TIS_HULM_IO_OBUF_UTIL> TIS_HULM_IO_OBUF_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0x58a911ffu, TIS_MODULE_TAG, TIS_PDB_FILE, 294);
PDB_CLASS_THUNK<TIS_HULM_IO_IBUF_UTIL> TIS_HULM_IO_IBUF_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0x2bb36875u, TIS_MODULE_TAG, TIS_PDB_FILE, 308);
PDB_CLASS_THUNK<TIS_HULM_MAC_OUT_UTIL> TIS_HULM_MAC_OUT_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0xf7a5590au, TIS_MODULE_TAG, TIS_PDB_FILE, 322);
PDB_CLASS_THUNK<TIS_HULM_MAC_MULT_UTIL> TIS_HULM_MAC_MULT_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0xa0731138u, TIS_MODULE_TAG, TIS_PDB_FILE, 336);
PDB_CLASS_THUNK<TIS_HULM_PLL_UTIL> TIS_HULM_PLL_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0x2478b172u, TIS_MODULE_TAG, TIS_PDB_FILE, 350);
PDB_CLASS_THUNK<TIS_LARKSPUR_HSSI_CMU_UTIL> TIS_LARKSPUR_HSSI_CMU_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0xf7a5590au, TIS_MODULE_TAG, TIS_PDB_FILE, 364);
PDB_CLASS_THUNK<TIS_LARKSPUR_HSSI_RX_PCS_UTIL> TIS_LARKSPUR_HSSI_RX_PCS_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0xf7a5590au, TIS_MODULE_TAG, TIS_PDB_FILE, 378);
PDB_CLASS_THUNK<TIS_LARKSPUR_HSSI_RX_PMA_UTIL> TIS_LARKSPUR_HSSI_RX_PMA_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0xf7a5590au, TIS_MODULE_TAG, TIS_PDB_FILE, 392);
PDB_CLASS_THUNK<TIS_LARKSPUR_HSSI_TX_PCS_UTIL> TIS_LARKSPUR_HSSI_TX_PCS_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0xf7a5590au, TIS_MODULE_TAG, TIS_PDB_FILE, 406);
PDB_CLASS_THUNK<TIS_LARKSPUR_HSSI_TX_PMA_UTIL> TIS_LARKSPUR_HSSI_TX_PMA_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0xf7a5590au, TIS_MODULE_TAG, TIS_PDB_FILE, 420);
PDB_CLASS_THUNK<TIS_LARKSPUR_HSSI_PCIE_HIP_UTIL> TIS_LARKSPUR_HSSI_PCIE_HIP_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0xf7a5590au, TIS_MODULE_TAG, TIS_PDB_FILE, 434);
PDB_CLASS_THUNK<TIS_QUILLSTOKE_DDIO_IN_UTIL> TIS_QUILLSTOKE_DDIO_IN_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0xe937f493u, TIS_MODULE_TAG, TIS_PDB_FILE, 448);
PDB_CLASS_THUNK<TIS_QUILLSTOKE_DDIO_OE_UTIL> TIS_QUILLSTOKE_DDIO_OE_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0x4d7016b8u, TIS_MODULE_TAG, TIS_PDB_FILE, 462);
PDB_CLASS_THUNK<TIS_QUILLSTOKE_DDIO_OUT_UTIL> TIS_QUILLSTOKE_DDIO_OUT_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0x4d7016b8u, TIS_MODULE_TAG, TIS_PDB_FILE, 476);
PDB_CLASS_THUNK<TIS_QUILLSTOKE_IO_CLOCK_DIVIDER_UTIL> TIS_QUILLSTOKE_IO_CLOCK_DIVIDER_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0xf7a5590au, TIS_MODULE_TAG, TIS_PDB_FILE, 490);
PDB_CLASS_THUNK<TIS_QUILLSTOKE_PHASE_DETECTOR_UTIL> TIS_QUILLSTOKE_PHASE_DETECTOR_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0xf7a5590au, TIS_MODULE_TAG, TIS_PDB_FILE, 504);
PDB_CLASS_THUNK<TIS_QUILLSTOKE_PHY_CLKBUF_UTIL> TIS_QUILLSTOKE_PHY_CLKBUF_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0xf7a5590au, TIS_MODULE_TAG, TIS_PDB_FILE, 518);
PDB_CLASS_THUNK<TIS_QUILLSTOKE_UNVM_UTIL> TIS_QUILLSTOKE_UNVM_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0xf7a5590au, TIS_MODULE_TAG, TIS_PDB_FILE, 532);
PDB_CLASS_THUNK<TIS_QUILLSTOKE_ADCBLOCK_UTIL> TIS_QUILLSTOKE_ADCBLOCK_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0xf7a5590au, TIS_MODULE_TAG, TIS_PDB_FILE, 546);
PDB_CLASS_THUNK<TIS_GORSE_DEVICE> TIS_GORSE_DEVICE::s_thunk(&TIS_DEVICE::s_thunk, 0x0e318419u, TIS_MODULE_TAG, TIS_PDB_FILE, 560);
PDB_CLASS_THUNK<TIS_GORSE_LCELL_COMB_UTIL> TIS_GORSE_LCELL_COMB_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0x72c1c2c7u, TIS_MODULE_TAG, TIS_PDB_FILE, 574);
PDB_CLASS_THUNK<TIS_GGX_LCELL_COMB_UTIL> TIS_GGX_LCELL_COMB_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0x57c4c40fu, TIS_MODULE_TAG, TIS_PDB_FILE, 588);
PDB_CLASS_THUNK<TIS_GORSE_FF_UTIL> TIS_GORSE_FF_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0xc5e59927u, TIS_MODULE_TAG, TIS_PDB_FILE, 602);
PDB_CLASS_THUNK<TIS_GORSE_LUTRAM_UTIL> TIS_GORSE_LUTRAM_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0xc04293ffu, TIS_MODULE_TAG, TIS_PDB_FILE, 616);
PDB_CLASS_THUNK<TIS_GORSE_JTAG_UTIL> TIS_GORSE_JTAG_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0xf7a5590au, TIS_MODULE_TAG, TIS_PDB_FILE, 630);
PDB_CLASS_THUNK<TIS_GORSE_CRC_UTIL> TIS_GORSE_CRC_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0xf7a5590au, TIS_MODULE_TAG, TIS_PDB_FILE, 644);
PDB_CLASS_THUNK<TIS_GORSE_RU_UTIL> TIS_GORSE_RU_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0xf7a5590au, TIS_MODULE_TAG, TIS_PDB_FILE, 658);
PDB_CLASS_THUNK<TIS_GORSE_TSD_UTIL> TIS_GORSE_TSD_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0xf7a5590au, TIS_MODULE_TAG, TIS_PDB_FILE, 672);
PDB_CLASS_THUNK<TIS_GORSE_BIASGEN_UTIL> TIS_GORSE_BIASGEN_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0xf7a5590au, TIS_MODULE_TAG, TIS_PDB_FILE, 686);
PDB_CLASS_THUNK<TIS_GORSE_TERMINATION_UTIL> TIS_GORSE_TERMINATION_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0xf7a5590au, TIS_MODULE_TAG, TIS_PDB_FILE, 700);
PDB_CLASS_THUNK<TIS_GORSE_TERMINATION_LOGIC_UTIL> TIS_GORSE_TERMINATION_LOGIC_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0xf7a5590au, TIS_MODULE_TAG, TIS_PDB_FILE, 714);
PDB_CLASS_THUNK<TIS_GORSE_SPIBLOCK_UTIL> TIS_GORSE_SPIBLOCK_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0xf7a5590au, TIS_MODULE_TAG, TIS_PDB_FILE, 728);
PDB_CLASS_THUNK<TIS_MARBECK_CONTROLLER_UTIL> TIS_MARBECK_CONTROLLER_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0xf7a5590au, TIS_MODULE_TAG, TIS_PDB_FILE, 742);
PDB_CLASS_THUNK<TIS_MARBECK_OSCILLATOR_UTIL> TIS_MARBECK_OSCILLATOR_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0xf7a5590au, TIS_MODULE_TAG, TIS_PDB_FILE, 756);
PDB_CLASS_THUNK<TIS_GORSE_EC_UTIL> TIS_GORSE_EC_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0xa4c01209u, TIS_MODULE_TAG, TIS_PDB_FILE, 770);
PDB_CLASS_THUNK<TIS_GORSE_CLK_BUF_UTIL> TIS_GORSE_CLK_BUF_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0xfdbbfc23u, TIS_MODULE_TAG, TIS_PDB_FILE, 784);
PDB_CLASS_THUNK<TIS_GORSE_CLK_SELECT_UTIL> TIS_GORSE_CLK_SELECT_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0x5528644au, TIS_MODULE_TAG, TIS_PDB_FILE, 798);
PDB_CLASS_THUNK<TIS_GORSE_PLL_UTIL> TIS_GORSE_PLL_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0xd96868e0u, TIS_MODULE_TAG, TIS_PDB_FILE, 812);
PDB_CLASS_THUNK<TIS_GORSE_DDIO_IN_UTIL> TIS_GORSE_DDIO_IN_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0xbbf3ff35u, TIS_MODULE_TAG, TIS_PDB_FILE, 826);
PDB_CLASS_THUNK<TIS_GORSE_DDIO_OUT_UTIL> TIS_GORSE_DDIO_OUT_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0xa987dc27u, TIS_MODULE_TAG, TIS_PDB_FILE, 840);
PDB_CLASS_THUNK<TIS_GORSE_DDIO_OE_UTIL> TIS_GORSE_DDIO_OE_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0xa16725ccu, TIS_MODULE_TAG, TIS_PDB_FILE, 854);
PDB_CLASS_THUNK<TIS_GORSE_IO_PAD_UTIL> TIS_GORSE_IO_PAD_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0xf7a5590au, TIS_MODULE_TAG, TIS_PDB_FILE, 868);
PDB_CLASS_THUNK<TIS_GORSE_IO_OBUF_UTIL> TIS_GORSE_IO_OBUF_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0xbbfa5601u, TIS_MODULE_TAG, TIS_PDB_FILE, 882);
PDB_CLASS_THUNK<TIS_GORSE_IO_IBUF_UTIL> TIS_GORSE_IO_IBUF_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0xe7c7be97u, TIS_MODULE_TAG, TIS_PDB_FILE, 896);
PDB_CLASS_THUNK<TIS_GORSE_MAC_MULT_UTIL> TIS_GORSE_MAC_MULT_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0xeebbe6bau, TIS_MODULE_TAG, TIS_PDB_FILE, 910);
PDB_CLASS_THUNK<TIS_GORSE_MAC_OUT_UTIL> TIS_GORSE_MAC_OUT_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0x81e44232u, TIS_MODULE_TAG, TIS_PDB_FILE, 924);
PDB_CLASS_THUNK<TIS_GORSE_DLL_UTIL> TIS_GORSE_DLL_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0xf7a5590au, TIS_MODULE_TAG, TIS_PDB_FILE, 938);
PDB_CLASS_THUNK<TIS_GORSE_DQS_DELAY_CHAIN_UTIL> TIS_GORSE_DQS_DELAY_CHAIN_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0x4d341691u, TIS_MODULE_TAG, TIS_PDB_FILE, 952);
PDB_CLASS_THUNK<TIS_GORSE_DQS_ENABLE_UTIL> TIS_GORSE_DQS_ENABLE_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0xe8506282u, TIS_MODULE_TAG, TIS_PDB_FILE, 966);
PDB_CLASS_THUNK<TIS_GORSE_DQS_ENABLE_CTRL_UTIL> TIS_GORSE_DQS_ENABLE_CTRL_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0x5528644au, TIS_MODULE_TAG, TIS_PDB_FILE, 980);
PDB_CLASS_THUNK<TIS_GORSE_DELAY_CHAIN_UTIL> TIS_GORSE_DELAY_CHAIN_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0xf7a5590au, TIS_MODULE_TAG, TIS_PDB_FILE, 994);
PDB_CLASS_THUNK<TIS_GORSE_IO_CLOCK_DIVIDER_UTIL> TIS_GORSE_IO_CLOCK_DIVIDER_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0x5528644au, TIS_MODULE_TAG, TIS_PDB_FILE, 1008);
PDB_CLASS_THUNK<TIS_GORSE_OUTPUT_PHASE_ALIGNMENT_UTIL> TIS_GORSE_OUTPUT_PHASE_ALIGNMENT_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0x2cfef12cu, TIS_MODULE_TAG, TIS_PDB_FILE, 1022);
PDB_CLASS_THUNK<TIS_GORSE_INPUT_PHASE_ALIGNMENT_UTIL> TIS_GORSE_INPUT_PHASE_ALIGNMENT_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0x4d7016b8u, TIS_MODULE_TAG, TIS_PDB_FILE, 1036);
PDB_CLASS_THUNK<TIS_GORSE_HALF_RATE_INPUT_UTIL> TIS_GORSE_HALF_RATE_INPUT_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0x4d7016b8u, TIS_MODULE_TAG, TIS_PDB_FILE, 1050);
PDB_CLASS_THUNK<TIS_GORSE_IO_CONFIG_UTIL> TIS_GORSE_IO_CONFIG_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0xf7a5590au, TIS_MODULE_TAG, TIS_PDB_FILE, 1064);
PDB_CLASS_THUNK<TIS_GORSE_DQS_CONFIG_UTIL> TIS_GORSE_DQS_CONFIG_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0xf7a5590au, TIS_MODULE_TAG, TIS_PDB_FILE, 1078);
PDB_CLASS_THUNK<TIS_GORSE_DLL_OFFSET_CTRL_UTIL> TIS_GORSE_DLL_OFFSET_CTRL_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0xf7a5590au, TIS_MODULE_TAG, TIS_PDB_FILE, 1092);
PDB_CLASS_THUNK<TIS_GORSE_LVDS_RX_UTIL> TIS_GORSE_LVDS_RX_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0xf3fb94f2u, TIS_MODULE_TAG, TIS_PDB_FILE, 1106);
PDB_CLASS_THUNK<TIS_GORSE_LVDS_TX_UTIL> TIS_GORSE_LVDS_TX_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0xf3fb94f2u, TIS_MODULE_TAG, TIS_PDB_FILE, 1120);
PDB_CLASS_THUNK<TIS_GORSE_PSEUDO_DIFF_OUT_UTIL> TIS_GORSE_PSEUDO_DIFF_OUT_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0x4d7016b8u, TIS_MODULE_TAG, TIS_PDB_FILE, 1134);
PDB_CLASS_THUNK<TIS_GGX_HSSI_RX_PCS_UTIL> TIS_GGX_HSSI_RX_PCS_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0x409e3290u, TIS_MODULE_TAG, TIS_PDB_FILE, 1148);
PDB_CLASS_THUNK<TIS_GGX_HSSI_TX_PCS_UTIL> TIS_GGX_HSSI_TX_PCS_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0xf7a5590au, TIS_MODULE_TAG, TIS_PDB_FILE, 1162);
PDB_CLASS_THUNK<TIS_GGX_HSSI_PCIE_HIP_UTIL> TIS_GGX_HSSI_PCIE_HIP_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0xf7a5590au, TIS_MODULE_TAG, TIS_PDB_FILE, 1176);
PDB_CLASS_THUNK<TIS_GGX_HSSI_RX_PMA_UTIL> TIS_GGX_HSSI_RX_PMA_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0xf7a5590au, TIS_MODULE_TAG, TIS_PDB_FILE, 1190);
PDB_CLASS_THUNK<TIS_GGX_HSSI_TX_PMA_UTIL> TIS_GGX_HSSI_TX_PMA_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0xb60a201eu, TIS_MODULE_TAG, TIS_PDB_FILE, 1204);
PDB_CLASS_THUNK<TIS_GGX_HSSI_CMU_UTIL> TIS_GGX_HSSI_CMU_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0xf7a5590au, TIS_MODULE_TAG, TIS_PDB_FILE, 1218);
PDB_CLASS_THUNK<TIS_GGX_HSSI_PLL_UTIL> TIS_GGX_HSSI_PLL_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0xf7a5590au, TIS_MODULE_TAG, TIS_PDB_FILE, 1232);
PDB_CLASS_THUNK<TIS_MARBECK_DDIO_IN_UTIL> TIS_MARBECK_DDIO_IN_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0x0c61536cu, TIS_MODULE_TAG, TIS_PDB_FILE, 1246);
PDB_CLASS_THUNK<TIS_WOLMERKV_DEVICE> TIS_WOLMERKV_DEVICE::s_thunk(&TIS_DEVICE::s_thunk, 0x0e318419u, TIS_MODULE_TAG, TIS_PDB_FILE, 1260);
PDB_CLASS_THUNK<TIS_WOLMERKV_LCELL_COMB_UTIL> TIS_WOLMERKV_LCELL_COMB_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0xd12fedb3u, TIS_MODULE_TAG, TIS_PDB_FILE, 1274);
PDB_CLASS_THUNK<TIS_WOLMERKV_FF_UTIL> TIS_WOLMERKV_FF_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0xca18f7a7u, TIS_MODULE_TAG, TIS_PDB_FILE, 1288);
PDB_CLASS_THUNK<TIS_WOLMERKV_LUTRAM_UTIL> TIS_WOLMERKV_LUTRAM_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0x5eff418fu, TIS_MODULE_TAG, TIS_PDB_FILE, 1302);
PDB_CLASS_THUNK<TIS_WOLMERKV_JTAG_UTIL> TIS_WOLMERKV_JTAG_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0xf7a5590au, TIS_MODULE_TAG, TIS_PDB_FILE, 1316);
PDB_CLASS_THUNK<TIS_WOLMERKV_CRCBLOCK_UTIL> TIS_WOLMERKV_CRCBLOCK_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0xf7a5590au, TIS_MODULE_TAG, TIS_PDB_FILE, 1330);
PDB_CLASS_THUNK<TIS_WOLMERKV_RUBLOCK_UTIL> TIS_WOLMERKV_RUBLOCK_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0xf7a5590au, TIS_MODULE_TAG, TIS_PDB_FILE, 1344);
PDB_CLASS_THUNK<TIS_WOLMERKV_TSDBLOCK_UTIL> TIS_WOLMERKV_TSDBLOCK_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0xf7a5590au, TIS_MODULE_TAG, TIS_PDB_FILE, 1358);
PDB_CLASS_THUNK<TIS_WOLMERKV_BIAS_BLOCK_UTIL> TIS_WOLMERKV_BIAS_BLOCK_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0xf7a5590au, TIS_MODULE_TAG, TIS_PDB_FILE, 1372);
PDB_CLASS_THUNK<TIS_WOLMERKV_TERMINATION_UTIL> TIS_WOLMERKV_TERMINATION_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0xf7a5590au, TIS_MODULE_TAG, TIS_PDB_FILE, 1386);
PDB_CLASS_THUNK<TIS_WOLMERKV_TERMINATION_LOGIC_UTIL> TIS_WOLMERKV_TERMINATION_LOGIC_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0xf7a5590au, TIS_MODULE_TAG, TIS_PDB_FILE, 1400);
PDB_CLASS_THUNK<TIS_WOLMERKV_SPIBLOCK_UTIL> TIS_WOLMERKV_SPIBLOCK_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0xf7a5590au, TIS_MODULE_TAG, TIS_PDB_FILE, 1414);
PDB_CLASS_THUNK<TIS_WOLMERKV_RAM_UTIL> TIS_WOLMERKV_RAM_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0x0dddd5e7u, TIS_MODULE_TAG, TIS_PDB_FILE, 1428);
PDB_CLASS_THUNK<TIS_WOLMERKV_CLKBUF_UTIL> TIS_WOLMERKV_CLKBUF_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0xfdbbfc23u, TIS_MODULE_TAG, TIS_PDB_FILE, 1442);
PDB_CLASS_THUNK<TIS_WOLMERKV_CLKSELECT_UTIL> TIS_WOLMERKV_CLKSELECT_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0x5528644au, TIS_MODULE_TAG, TIS_PDB_FILE, 1456);
PDB_CLASS_THUNK<TIS_WOLMERKV_GENERIC_PLL_UTIL> TIS_WOLMERKV_GENERIC_PLL_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0xf7a5590au, TIS_MODULE_TAG, TIS_PDB_FILE, 1470);
PDB_CLASS_THUNK<TIS_WOLMERKV_PLL_UTIL> TIS_WOLMERKV_PLL_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0xd96868e0u, TIS_MODULE_TAG, TIS_PDB_FILE, 1484);
PDB_CLASS_THUNK<TIS_WOLMERKV_DDIO_IN_UTIL> TIS_WOLMERKV_DDIO_IN_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0xbbf3ff35u, TIS_MODULE_TAG, TIS_PDB_FILE, 1498);
PDB_CLASS_THUNK<TIS_WOLMERKV_DDIO_OUT_UTIL> TIS_WOLMERKV_DDIO_OUT_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0xee658894u, TIS_MODULE_TAG, TIS_PDB_FILE, 1512);
PDB_CLASS_THUNK<TIS_WOLMERKV_DDIO_OE_UTIL> TIS_WOLMERKV_DDIO_OE_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0xf1fce922u, TIS_MODULE_TAG, TIS_PDB_FILE, 1526);
PDB_CLASS_THUNK<TIS_WOLMERKV_IO_PAD_UTIL> TIS_WOLMERKV_IO_PAD_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0xf7a5590au, TIS_MODULE_TAG, TIS_PDB_FILE, 1540);
PDB_CLASS_THUNK<TIS_WOLMERKV_IO_OBUF_UTIL> TIS_WOLMERKV_IO_OBUF_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0x27f87ab9u, TIS_MODULE_TAG, TIS_PDB_FILE, 1554);
PDB_CLASS_THUNK<TIS_WOLMERKV_IO_IBUF_UTIL> TIS_WOLMERKV_IO_IBUF_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0xb75c7279u, TIS_MODULE_TAG, TIS_PDB_FILE, 1568);
PDB_CLASS_THUNK<TIS_WOLMERKV_MAC_UTIL> TIS_WOLMERKV_MAC_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0x924c9710u, TIS_MODULE_TAG, TIS_PDB_FILE, 1582);
PDB_CLASS_THUNK<TIS_WOLMERKV_DLL_UTIL> TIS_WOLMERKV_DLL_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0xf7a5590au, TIS_MODULE_TAG, TIS_PDB_FILE, 1596);
PDB_CLASS_THUNK<TIS_WOLMERKV_DQS_DELAY_CHAIN_UTIL> TIS_WOLMERKV_DQS_DELAY_CHAIN_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0x4d341691u, TIS_MODULE_TAG, TIS_PDB_FILE, 1610);
PDB_CLASS_THUNK<TIS_WOLMERKV_DQS_ENABLE_CTRL_UTIL> TIS_WOLMERKV_DQS_ENABLE_CTRL_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0x5528644au, TIS_MODULE_TAG, TIS_PDB_FILE, 1624);
PDB_CLASS_THUNK<TIS_WOLMERKV_DELAY_CHAIN_UTIL> TIS_WOLMERKV_DELAY_CHAIN_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0xf7a5590au, TIS_MODULE_TAG, TIS_PDB_FILE, 1638);
PDB_CLASS_THUNK<TIS_WOLMERKV_IO_CLOCK_DIVIDER_UTIL> TIS_WOLMERKV_IO_CLOCK_DIVIDER_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0x5528644au, TIS_MODULE_TAG, TIS_PDB_FILE, 1652);
PDB_CLASS_THUNK<TIS_WOLMERKV_OUTPUT_ALIGNMENT_UTIL> TIS_WOLMERKV_OUTPUT_ALIGNMENT_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0xc5341cbau, TIS_MODULE_TAG, TIS_PDB_FILE, 1666);
PDB_CLASS_THUNK<TIS_WOLMERKV_INPUT_PHASE_ALIGNMENT_UTIL> TIS_WOLMERKV_INPUT_PHASE_ALIGNMENT_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0x4d7016b8u, TIS_MODULE_TAG, TIS_PDB_FILE, 1680);
PDB_CLASS_THUNK<TIS_WOLMERKV_HALF_RATE_INPUT_UTIL> TIS_WOLMERKV_HALF_RATE_INPUT_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0x4d7016b8u, TIS_MODULE_TAG, TIS_PDB_FILE, 1694);
PDB_CLASS_THUNK<TIS_WOLMERKV_DLL_OFFSET_CTRL_UTIL> TIS_WOLMERKV_DLL_OFFSET_CTRL_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0xf7a5590au, TIS_MODULE_TAG, TIS_PDB_FILE, 1708);
PDB_CLASS_THUNK<TIS_WOLMERKV_IO_CONFIG_UTIL> TIS_WOLMERKV_IO_CONFIG_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0xf7a5590au, TIS_MODULE_TAG, TIS_PDB_FILE, 1722);
PDB_CLASS_THUNK<TIS_WOLMERKV_DQS_CONFIG_UTIL> TIS_WOLMERKV_DQS_CONFIG_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0xf7a5590au, TIS_MODULE_TAG, TIS_PDB_FILE, 1736);
PDB_CLASS_THUNK<TIS_WOLMERKV_LEVELING_DELAY_CHAIN_UTIL> TIS_WOLMERKV_LEVELING_DELAY_CHAIN_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0xf7a5590au, TIS_MODULE_TAG, TIS_PDB_FILE, 1750);
PDB_CLASS_THUNK<TIS_WOLMERKV_CLK_PHASE_SELECT_UTIL> TIS_WOLMERKV_CLK_PHASE_SELECT_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0xf7a5590au, TIS_MODULE_TAG, TIS_PDB_FILE, 1764);
PDB_CLASS_THUNK<TIS_WOLMERKV_DUTY_CYCLE_ADJUSTMENT_UTIL> TIS_WOLMERKV_DUTY_CYCLE_ADJUSTMENT_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0xf7a5590au, TIS_MODULE_TAG, TIS_PDB_FILE, 1778);
PDB_CLASS_THUNK<TIS_WOLMERKV_LVDS_RX_UTIL> TIS_WOLMERKV_LVDS_RX_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0xf3fb94f2u, TIS_MODULE_TAG, TIS_PDB_FILE, 1792);
PDB_CLASS_THUNK<TIS_WOLMERKV_LVDS_TX_UTIL> TIS_WOLMERKV_LVDS_TX_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0xf3fb94f2u, TIS_MODULE_TAG, TIS_PDB_FILE, 1806);
PDB_CLASS_THUNK<TIS_JEBROV_SERDES_DPA_UTIL> TIS_JEBROV_SERDES_DPA_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0x96f11fe7u, TIS_MODULE_TAG, TIS_PDB_FILE, 1820);
PDB_CLASS_THUNK<TIS_JEBROV_IR_FIFO_USERDES_UTIL> TIS_JEBROV_IR_FIFO_USERDES_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0xf7a5590au, TIS_MODULE_TAG, TIS_PDB_FILE, 1834);
PDB_CLASS_THUNK<TIS_WOLMERKV_PSEUDO_DIFF_OUT_UTIL> TIS_WOLMERKV_PSEUDO_DIFF_OUT_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0x4d7016b8u, TIS_MODULE_TAG, TIS_PDB_FILE, 1848);
PDB_CLASS_THUNK<TIS_WOLMERKV_HSSI_8G_TX_PCS_UTIL> TIS_WOLMERKV_HSSI_8G_TX_PCS_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0xf7a5590au, TIS_MODULE_TAG, TIS_PDB_FILE, 1862);
PDB_CLASS_THUNK<TIS_WOLMERKV_HSSI_8G_RX_PCS_UTIL> TIS_WOLMERKV_HSSI_8G_RX_PCS_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0xf7a5590au, TIS_MODULE_TAG, TIS_PDB_FILE, 1876);
PDB_CLASS_THUNK<TIS_WOLMERKV_HSSI_10G_TX_PCS_UTIL> TIS_WOLMERKV_HSSI_10G_TX_PCS_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0xf7a5590au, TIS_MODULE_TAG, TIS_PDB_FILE, 1890);
PDB_CLASS_THUNK<TIS_WOLMERKV_HSSI_10G_RX_PCS_UTIL> TIS_WOLMERKV_HSSI_10G_RX_PCS_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0xf7a5590au, TIS_MODULE_TAG, TIS_PDB_FILE, 1904);
PDB_CLASS_THUNK<TIS_WOLMERKV_HSSI_GEN3_PCIE_HIP_UTIL> TIS_WOLMERKV_HSSI_GEN3_PCIE_HIP_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0xf7a5590au, TIS_MODULE_TAG, TIS_PDB_FILE, 1918);
PDB_CLASS_THUNK<TIS_WOLMERKV_HSSI_PMA_SER_ATT_UTIL> TIS_WOLMERKV_HSSI_PMA_SER_ATT_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0xf7a5590au, TIS_MODULE_TAG, TIS_PDB_FILE, 1932);
PDB_CLASS_THUNK<TIS_WOLMERKV_HSSI_PMA_DESER_ATT_UTIL> TIS_WOLMERKV_HSSI_PMA_DESER_ATT_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0xf7a5590au, TIS_MODULE_TAG, TIS_PDB_FILE, 1946);
PDB_CLASS_THUNK<TIS_JEBROV_HSSI_RX_PLD_PCS_INTERFACE_UTIL> TIS_JEBROV_HSSI_RX_PLD_PCS_INTERFACE_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0xf7a5590au, TIS_MODULE_TAG, TIS_PDB_FILE, 1960);
PDB_CLASS_THUNK<TIS_JEBROV_HSSI_TX_PLD_PCS_INTERFACE_UTIL> TIS_JEBROV_HSSI_TX_PLD_PCS_INTERFACE_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0xf7a5590au, TIS_MODULE_TAG, TIS_PDB_FILE, 1974);
PDB_CLASS_THUNK<TIS_WOLMERKV_HSSI_RX_PLD_PCS_INTERFACE_UTIL> TIS_WOLMERKV_HSSI_RX_PLD_PCS_INTERFACE_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0xf7a5590au, TIS_MODULE_TAG, TIS_PDB_FILE, 1988);
PDB_CLASS_THUNK<TIS_WOLMERKV_HSSI_TX_PLD_PCS_INTERFACE_UTIL> TIS_WOLMERKV_HSSI_TX_PLD_PCS_INTERFACE_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0xf7a5590au, TIS_MODULE_TAG, TIS_PDB_FILE, 2002);
PDB_CLASS_THUNK<TIS_WOLMERKV_HSSI_RX_PCS_PMA_INTERFACE_UTIL> TIS_WOLMERKV_HSSI_RX_PCS_PMA_INTERFACE_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0xf7a5590au, TIS_MODULE_TAG, TIS_PDB_FILE, 2016);
PDB_CLASS_THUNK<TIS_WOLMERKV_HSSI_TX_PCS_PMA_INTERFACE_UTIL> TIS_WOLMERKV_HSSI_TX_PCS_PMA_INTERFACE_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0xf7a5590au, TIS_MODULE_TAG, TIS_PDB_FILE, 2030);
PDB_CLASS_THUNK<TIS_WOLMERKV_FRACTIONAL_PLL_UTIL> TIS_WOLMERKV_FRACTIONAL_PLL_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0x8fcb4519u, TIS_MODULE_TAG, TIS_PDB_FILE, 2044);
PDB_CLASS_THUNK<TIS_WOLMERKV_PLL_DLL_OUTPUT_UTIL> TIS_WOLMERKV_PLL_DLL_OUTPUT_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0xf7a5590au, TIS_MODULE_TAG, TIS_PDB_FILE, 2058);
PDB_CLASS_THUNK<TIS_WOLMERKV_PLL_DPA_OUTPUT_UTIL> TIS_WOLMERKV_PLL_DPA_OUTPUT_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0xf7a5590au, TIS_MODULE_TAG, TIS_PDB_FILE, 2072);
PDB_CLASS_THUNK<TIS_WOLMERKV_PLL_EXTCLK_OUTPUT_UTIL> TIS_WOLMERKV_PLL_EXTCLK_OUTPUT_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0xf7a5590au, TIS_MODULE_TAG, TIS_PDB_FILE, 2086);
PDB_CLASS_THUNK<TIS_WOLMERKV_PLL_LVDS_OUTPUT_UTIL> TIS_WOLMERKV_PLL_LVDS_OUTPUT_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0x7c6c8b6cu, TIS_MODULE_TAG, TIS_PDB_FILE, 2100);
PDB_CLASS_THUNK<TIS_JEBROV_PLL_LVDS_OUTPUT_UTIL> TIS_JEBROV_PLL_LVDS_OUTPUT_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0xb5f20b8du, TIS_MODULE_TAG, TIS_PDB_FILE, 2114);
PDB_CLASS_THUNK<TIS_WOLMERKV_PLL_OUTPUT_COUNTER_UTIL> TIS_WOLMERKV_PLL_OUTPUT_COUNTER_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0x46347794u, TIS_MODULE_TAG, TIS_PDB_FILE, 2128);
PDB_CLASS_THUNK<TIS_WOLMERKV_PLL_RECONFIG_UTIL> TIS_WOLMERKV_PLL_RECONFIG_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0xf7a5590au, TIS_MODULE_TAG, TIS_PDB_FILE, 2142);
PDB_CLASS_THUNK<TIS_WOLMERKV_PLL_REFCLK_SELECT_UTIL> TIS_WOLMERKV_PLL_REFCLK_SELECT_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0xf7a5590au, TIS_MODULE_TAG, TIS_PDB_FILE, 2156);
PDB_CLASS_THUNK<TIS_WOLMERKV_READ_FIFO_UTIL> TIS_WOLMERKV_READ_FIFO_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0xf7a5590au, TIS_MODULE_TAG, TIS_PDB_FILE, 2170);
PDB_CLASS_THUNK<TIS_WOLMERKV_READ_FIFO_READ_ENABLE_UTIL> TIS_WOLMERKV_READ_FIFO_READ_ENABLE_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0xf7a5590au, TIS_MODULE_TAG, TIS_PDB_FILE, 2184);
PDB_CLASS_THUNK<TIS_WOLMERKV_OSC_UTIL> TIS_WOLMERKV_OSC_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0xf7a5590au, TIS_MODULE_TAG, TIS_PDB_FILE, 2198);
// The records from here to TIS_MANAGER_IMPL describe the store's tables and their entries.
// TIS_DIRECTOR and the delay maps lie inside the manager as members, yet they have records too,
// because each opens an object scope of its own.
PDB_CLASS_THUNK<TIS_DIRECTOR> TIS_DIRECTOR::s_thunk(0xad664129u, TIS_MODULE_TAG, TIS_PDB_FILE, 2272);
PDB_CLASS_THUNK<TIS_LUT_INPUT_TO_COMBOUT_INDEX_DELAYS> TIS_LUT_INPUT_TO_COMBOUT_INDEX_DELAYS::s_thunk(0x253a630bu, TIS_MODULE_TAG, TIS_PDB_FILE, 2284);
PDB_CLASS_THUNK<TIS_DELAY_WRAPPER> TIS_DELAY_WRAPPER::s_thunk(0xacea5852u, TIS_MODULE_TAG, TIS_PDB_FILE, 2300);
PDB_CLASS_THUNK<TIS_POWER_INFO_WRAPPER> TIS_POWER_INFO_WRAPPER::s_thunk(0xd53dbd18u, TIS_MODULE_TAG, TIS_PDB_FILE, 2314);
PDB_CLASS_THUNK<TIS_RE_MAP_NODE> TIS_RE_MAP_NODE::s_thunk(0x813c9dc5u, TIS_MODULE_TAG, TIS_PDB_FILE, 2323);
PDB_CLASS_THUNK<TIS_KEY_TO_DELAY_MAP_NODE> TIS_KEY_TO_DELAY_MAP_NODE::s_thunk(0x2aee1467u, TIS_MODULE_TAG, TIS_PDB_FILE, 2340);
PDB_CLASS_THUNK<TIS_KEY_TO_POWER_INFO_MAP_4_NODE> TIS_KEY_TO_POWER_INFO_MAP_4_NODE::s_thunk(0x1c6393cbu, TIS_MODULE_TAG, TIS_PDB_FILE, 2355);
PDB_CLASS_THUNK<TIS_KEY_TO_DELAY_MAP> TIS_KEY_TO_DELAY_MAP::s_thunk(0x13e67325u, TIS_MODULE_TAG, TIS_PDB_FILE, 2367);
PDB_CLASS_THUNK<TIS_KEY_TO_POWER_INFO_MAP_4> TIS_KEY_TO_POWER_INFO_MAP_4::s_thunk(0x37261db7u, TIS_MODULE_TAG, TIS_PDB_FILE, 2379);
PDB_CLASS_THUNK<TIS_DELAY_MAP> TIS_DELAY_MAP::s_thunk(0xee3bfe9bu, TIS_MODULE_TAG, TIS_PDB_FILE, 2392);
PDB_CLASS_THUNK<TIS_KEY_TO_POWER_INFO_MAP> TIS_KEY_TO_POWER_INFO_MAP::s_thunk(0x12673a19u, TIS_MODULE_TAG, TIS_PDB_FILE, 2404);
PDB_CLASS_THUNK<TIS_MANAGER_IMPL> TIS_MANAGER_IMPL::s_thunk(0xfc7b6f1au, TIS_MODULE_TAG, TIS_PDB_FILE, 2434);
PDB_CLASS_THUNK<TIS_RE_DELAY_TREE_NETLIST> TIS_RE_DELAY_TREE_NETLIST::s_thunk(0x9d2341e3u, TIS_MODULE_TAG, TIS_PDB_FILE, 2454);
PDB_CLASS_THUNK<TIS_GENERAL_INTERCONNECT_ENABLED_BIT_SET> TIS_GENERAL_INTERCONNECT_ENABLED_BIT_SET::s_thunk(0x816a8186u, TIS_MODULE_TAG, TIS_PDB_FILE, 2480);
PDB_CLASS_THUNK<TIS_ADVANCED_PARASITIC_DATA> TIS_ADVANCED_PARASITIC_DATA::s_thunk(0xe93da0a8u, TIS_MODULE_TAG, TIS_PDB_FILE, 2492);
// The outermost object of a saved store: it holds the manager implementation, the delay trees and
// the parasitic data. Reading one therefore brings in the rest through the three pointers that its
// serialiser follows.
PDB_CLASS_THUNK<TIS_MANAGER> TIS_MANAGER::s_thunk(0x6fab5a09u, TIS_MODULE_TAG, TIS_PDB_FILE, 2506);
// An abstract record stands for a class of which no object can be made. It lets pointers to the
// base be stored, while the object behind them must be of a concrete class such as
// TIS_FPGA_RE_DELAY_TREE_NODE.
PDB_ABSTRACT_CLASS_THUNK<TAPI_RE_DELAY_TREE_NODE> TAPI_RE_DELAY_TREE_NODE::s_thunk(0x3c71aaa7u, TIS_MODULE_TAG, TIS_PDB_FILE, 2515);
PDB_ABSTRACT_CLASS_THUNK<TIS_RE_DELAY_TREE_NODE> TIS_RE_DELAY_TREE_NODE::s_thunk(&TAPI_RE_DELAY_TREE_NODE::s_thunk, 0x93718f5du, TIS_MODULE_TAG, TIS_PDB_FILE, 2533);
PDB_CLASS_THUNK<TIS_FPGA_RE_DELAY_TREE_NODE> TIS_FPGA_RE_DELAY_TREE_NODE::s_thunk(&TAPI_RE_DELAY_TREE_NODE::s_thunk, 0x73bf13acu, TIS_MODULE_TAG, TIS_PDB_FILE, 2551);
PDB_CLASS_THUNK<TIS_DB_MANAGER_PERSISTENT_INFO::MANAGER_ENTRY_MAP_PAYLOAD> TIS_DB_MANAGER_PERSISTENT_INFO::MANAGER_ENTRY_MAP_PAYLOAD::s_thunk(0xaefe4fd2u, TIS_MODULE_TAG, TIS_PDB_FILE, 2571);
PDB_CLASS_THUNK<TIS_DB_MANAGER_PERSISTENT_INFO> TIS_DB_MANAGER_PERSISTENT_INFO::s_thunk(0x7cfc112cu, TIS_MODULE_TAG, TIS_PDB_FILE, 2583);
PDB_CLASS_THUNK<TIS_STORE_DESIGN_INFO> TIS_STORE_DESIGN_INFO::s_thunk(0x5d3e91c7u, TIS_MODULE_TAG, TIS_PDB_FILE, 2591);
namespace
{
// The type belongs to the outside library and has no place for a static record, so the record is
// an object local to this source. pdb_static_thunk_info and the port's serialiser are the ways to
// it.
PDB_CLASS_THUNK<DB_PORT_ID> s_db_port_id_thunk(0x30fcf89au, TIS_MODULE_TAG, TIS_PDB_FILE, 2597);
}  // namespace
namespace
{
// Besides describing the delays inside an arc, this record is the one through which the delay
// cache stores its owned pointers to TAPI_TIMING_EDGE_DELAYS in m_re_delay_db.
PDB_CLASS_THUNK<TAPI_TIMING_EDGE_DELAYS> s_edge_delays_thunk(0xd1aa53bau, TIS_MODULE_TAG, TIS_PDB_FILE, 2609);
}  // namespace
PDB_CLASS_THUNK<TAPI_TIMING_EDGE_ARC> TAPI_TIMING_EDGE_ARC::s_thunk(0x737d1abbu, TIS_MODULE_TAG, TIS_PDB_FILE, 2624);
PDB_CLASS_THUNK<TIS_LOGICAL_ATOM_PORT_KEY> TIS_LOGICAL_ATOM_PORT_KEY::s_thunk(0x6fb08e80u, TIS_MODULE_TAG, TIS_PDB_FILE, 2638);
PDB_CLASS_THUNK<TIS_TIMING_CELL_ARCS> TIS_TIMING_CELL_ARCS::s_thunk(0x88230f52u, TIS_MODULE_TAG, TIS_PDB_FILE, 2650);
PDB_CLASS_THUNK<TIS_PHYSICAL_TIMING_DELAY_CACHE> TIS_PHYSICAL_TIMING_DELAY_CACHE::s_thunk(0xbb7150d3u, TIS_MODULE_TAG, TIS_PDB_FILE, 2665);
PDB_CLASS_THUNK<TIS_PHYSICAL_TIMING_API> TIS_PHYSICAL_TIMING_API::s_thunk(0x2e387eebu, TIS_MODULE_TAG, TIS_PDB_FILE, 2688);
// --- End of the class records ------------------------------------------------------------

// --- Element records (after the class records; released before them) ---------------------

namespace
{
// Builds the record of a type that is stored as an element or named as a key type, from the type,
// the name of the object and the function that passes one element. The function receives a void*,
// so the type and the function given here must fit together; the compiler cannot check it.
#define TIS_PDB_ELEMENT(T, name, serialise) PDB_ELEMENT_THUNK<T> name(serialise, TIS_MODULE_TAG, "h/pdb_classid_sys", 503)

TIS_PDB_ELEMENT(CGA_UINT_DATA_ENUM, s_cga_thunk, &tis_pdb_element_cga);
// Each element of a device's m_utils is a whole vector of utils, so the array of vectors needs a
// record for the vector type itself. Its serialiser then stores the utils of one type.
TIS_PDB_ELEMENT(std::vector<TIS_UTIL*>, s_util_vector_thunk, &tis_pdb_element_util_vector);
TIS_PDB_ELEMENT(TIS_HULM_UTIL_MULTIMAP, s_util_multimap_thunk, &tis_pdb_element_util_multimap);
TIS_PDB_ELEMENT(int, s_int_thunk, &tis_pdb_element_int);
TIS_PDB_ELEMENT(unsigned long long, s_u64_thunk, &tis_pdb_element_u64);
TIS_PDB_ELEMENT(unsigned char, s_u8_thunk, &tis_pdb_element_u8);
TIS_PDB_ELEMENT(TIS_DB_MANAGER_PERSISTENT_INFO::KEY, s_model_corner_thunk, &tis_pdb_element_model_corner);
// Shares its serialiser with int, since both take four bytes through value_int on the platforms in
// plain use. It is a separate record because the key type noted for a table is part of what goes
// through the segment.
TIS_PDB_ELEMENT(unsigned, s_unsigned_thunk, &tis_pdb_element_int);
}  // namespace

// The pointer argument is not looked at. It takes part in the signature alone, and the answer is
// the same record for each port.
template <>
const PDB_VIRTUAL_THUNK_INFO* pdb_static_thunk_info<DB_PORT_ID>(void*)
{
    return &s_db_port_id_thunk;
}

template <>
const PDB_VIRTUAL_THUNK_INFO* pdb_static_thunk_info<TAPI_TIMING_EDGE_DELAYS>(void*)
{
    return &s_edge_delays_thunk;
}

// --- Hooks ---------------------------------------------------------------------------------

#define TIS_PDB_PLAIN_HOOKS(T)                                                                \
    void T::serialize(PDB_SEGMENT& seg) { *this << static_cast<TIS_PDB_SEGMENT&>(seg); }       \
    const PDB_STATIC_THUNK_INFO* T::pdb_thunk_info() const { return &s_thunk; }

// Differs from the plain form in the type of the record returned. It is meant for classes handled
// through a pointer to their base, where pdb_thunk_info must report the class of the actual
// object: the device checks compare that answer with the expected class. The cast to
// TIS_PDB_SEGMENT is not tested at run time, so the framework must pass a segment of that type.
#define TIS_PDB_VIRTUAL_HOOKS(T)                                                              \
    void T::serialize(PDB_SEGMENT& seg) { *this << static_cast<TIS_PDB_SEGMENT&>(seg); }       \
    const PDB_VIRTUAL_THUNK_INFO* T::pdb_thunk_info() const { return &s_thunk; }

// A persistent class added to this source needs three things that agree: a record above, a line
// here and an operator<< below. A class that is reached through a base pointer takes the virtual
// form, in its base as well as in itself.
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
TIS_PDB_VIRTUAL_HOOKS(TIS_HULM_DEVICE)
TIS_PDB_VIRTUAL_HOOKS(TIS_GORSE_DEVICE)
TIS_PDB_VIRTUAL_HOOKS(TIS_WOLMERKV_DEVICE)

const PDB_STATIC_THUNK_INFO* TIS_RE_MAP_NODE::pdb_thunk_info() const
{
    // The entry types of the maps get their record by hand and no serialize hook here. The two
    // tables store their entries in place through tis_pdb_delay_node and tis_pdb_power_node,
    // without going through the entry's own record.
    return &s_thunk;
}

const PDB_STATIC_THUNK_INFO* TIS_KEY_TO_DELAY_MAP_NODE::pdb_thunk_info() const
{
    return &s_thunk;
}

const PDB_STATIC_THUNK_INFO* TIS_KEY_TO_POWER_INFO_MAP_4_NODE::pdb_thunk_info() const
{
    return &s_thunk;
}

// The conversion to void* starts from this class, so the result is the address of the object as
// this class sees it. That matters where a base part does not begin at the same address as the
// whole object. The const is dropped because the framework's return type has none.
void* TIS_RE_DELAY_TREE_NODE::pdb_this_ptr() const
{
    return const_cast<TIS_RE_DELAY_TREE_NODE*>(this);
}

// Repeats the function for the derived class, so that the address given is that of the whole FPGA
// node and not that of a base part of it.
void* TIS_FPGA_RE_DELAY_TREE_NODE::pdb_this_ptr() const
{
    return const_cast<TIS_FPGA_RE_DELAY_TREE_NODE*>(this);
}

// --- Serialisers ---------------------------------------------------------------------------

void TIS_DB_MANAGER_PERSISTENT_INFO::MANAGER_ENTRY_MAP_PAYLOAD::operator<<(TIS_PDB_SEGMENT& seg)
{
    // The pattern of the serialisers below: open a scope for the object, name each item just
    // before it is passed, and close the scope with the value that the opening returned. The order
    // of the items is the file layout, for both directions. A path that returns early has to close
    // the scope too.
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
    // The list of saved stores is written out by hand instead of through tis_pdb_hash, because a
    // read here may drop single entries and because its map is filled with emplace.
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("m_manager_map");
    const std::int64_t displacement = seg.m_displacement;
    const std::uint32_t count = tis_pdb_count(seg, m_manager_map.size());
    seg.begin_collection();
    seg.m_element_index = 0;
    if (seg.m_is_reading)
    {
        // Both containers are emptied, so the result describes this file alone: the skipped
        // entries of an earlier read would otherwise be mixed with those of the new one.
        m_manager_map.clear();
        m_skipped_entries.clear();
        for (std::uint32_t i = 0; i < count; ++i)
        {
            KEY key{};
            seg.m_member_name = "Key";
            // The range test is switched off for the read, because a refusal there would lose the
            // whole list over one unknown model or corner. The key is judged by is_store_key after
            // its payload has been read.
            tis_pdb_model_corner(seg, key, false);
            MANAGER_ENTRY_MAP_PAYLOAD payload;
            seg.m_member_name = "Val";
            // The payload is read before the key is judged, also for an entry that will be
            // dropped. The next entry begins behind it in the file, so skipping the read would
            // make the loop take payload bytes for a key.
            payload << seg;
            ++seg.m_element_index;
            // An entry that names no store is lost alone: the rest of the list stays usable.
            if (!is_store_key(key))
            {
                m_skipped_entries.push_back(key);
                continue;
            }
            // The second part of emplace's result is false when the key is already there, which
            // refuses the file. Dropped entries do not reach this test, so an unknown key that
            // appears twice is listed twice in m_skipped_entries and refuses nothing.
            if (!m_manager_map.emplace(key, payload).second)
            {
                pdb_internal_error("size == (UINT)_map.size()");
                break;
            }
        }
    }
    else
    {
        for (auto& item : m_manager_map)
        {
            // A copy, because the key inside a map is const while the serialiser takes a reference
            // it could write to. Writing uses the default of checked, so a key outside the range
            // is caught before it gets into a file.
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

void TIS_STORE_DESIGN_INFO::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("m_design_digest");
    // The two digests are arrays whose length is fixed when the program is compiled. Each element
    // goes through value_uint64, so the layout changes if a digest's length is changed.
    tis_pdb_fixed_array(seg, m_design_digest, [&](std::uint64_t* v) { seg.value_uint64(v); });
    TIS_PDB_ITEM("m_store_digest");
    tis_pdb_fixed_array(seg, m_store_digest, [&](std::uint64_t* v) { seg.value_uint64(v); });
    TIS_PDB_ITEM("m_voltage");
    seg.value_int(&m_voltage);
    TIS_PDB_ITEM("m_temperature");
    seg.value_int(&m_temperature);
    tis_pdb_end(seg, scope);
}

void TIS_MANAGER::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("m_tis_manager_impl");
    // The implementation comes first. The other two pointers lead to data that stands beside it,
    // and pdb_unlink has to forget exactly these three.
    seg.value_owner_ptr(&m_tis_manager_impl, &TIS_MANAGER_IMPL::s_thunk);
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
    // The persistent root is stored before the list of nodes and through an owning pointer, while
    // the list below passes each node with value_ptr, which makes no claim to own it at that
    // point. The check and the index that follow the list settle which nodes the store holds.
    seg.value_owner_ptr(&m_dtm_persistent_root_node, &DTM_NODE::s_thunk);
    TIS_PDB_ITEM("m_voltage");
    seg.value_int(&m_voltage);
    TIS_PDB_ITEM("m_temperature");
    seg.value_int(&m_temperature);

    TIS_PDB_ITEM("m_dtm_nodes");
    {
        const std::int64_t displacement = seg.m_displacement;
        // The count is the size of the vector while writing. While reading, the vector is given
        // the file's count of null pointers before any element is passed, so it does not grow in
        // the loop and the addresses handed to value_ptr stay valid.
        const std::uint32_t count = tis_pdb_count(seg, m_dtm_nodes.size());
        seg.begin_collection();
        if (seg.m_is_reading)
            m_dtm_nodes.assign(count, nullptr);
        seg.m_member_name = "Val";
        seg.m_element_index = 0;
        for (std::size_t i = 0; i < m_dtm_nodes.size(); ++i)
        {
            // The displacement is 0 for the first pointer and minus the size of one pointer for
            // those after it, which is -8 where a pointer takes 8 bytes. The value the caller had
            // is restored behind the loop.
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
            // Null entries may appear any number of times, since they stand for no node. For the
            // list A, null, null, B, A the nulls pass and the second A is reported. The loop stops
            // at the first repeat, because one is enough to refuse the file.
            for (const DTM_NODE* node : m_dtm_nodes)
                if (node != nullptr && !seen.insert(node).second)
                {
                    pdb_internal_error("m_dtm_nodes holds a node twice");
                    break;
                }
            // The index must follow the list just read: adopt_read_node looks a node up there to
            // decide whether the store already holds it. With an index from before the read, a
            // listed node would be taken in a second time.
            rebuild_dtm_node_index();
        }
    }

    TIS_PDB_ITEM("m_tis_director");
    // The director and the five maps below are members by value, so their serialisers are called
    // directly and no pointer is stored. They have no identity of their own in the file beyond
    // their scope, and their order here is fixed.
    m_tis_director << seg;
    TIS_PDB_ITEM("m_device");
    // Stored through the base's record, so the store holds a device of any family that has a class
    // record. Which one it is follows from the object itself while writing and from the file while
    // reading.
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
    tis_pdb_timing_model(seg, m_timing_model);
    TIS_PDB_ITEM("m_timing_corner");
    // The corner has to be a value that the translator's own test accepts. The physical timing
    // interface stores its corner through the same test, so a value one of them accepts the other
    // accepts as well.
    tis_pdb_translator_enum(seg, m_timing_corner, &dstr_is_valid_dev_timing_model_enum);
    TIS_PDB_ITEM("m_lut_input_to_combout_index_delays");
    seg.value_object_ptr(&m_lut_input_to_combout_index_delays, &TIS_LUT_INPUT_TO_COMBOUT_INDEX_DELAYS::s_thunk);
    TIS_PDB_ITEM("m_physical_api");
    // The interface and this manager point at each other: it is owned from here and holds a plain
    // pointer back in m_manager_impl. The way back is stored with value_ptr for that reason.
    tis_pdb_owned_ptr(seg, &m_physical_api, &TIS_PHYSICAL_TIMING_API::s_thunk);
    tis_pdb_end(seg, scope);
}

void TIS_DIRECTOR::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("atom_hash");
    // The two functions tell tis_pdb_hash how to pass an atom's key and its value. The count comes
    // from get_entry_count, because this table type has no size member of the kind the other
    // tables use here.
    tis_pdb_hash(
        seg, atom_hash, atom_hash.get_entry_count(), &s_int_thunk,
        [](TIS_PDB_SEGMENT& s, const unsigned* key) {
            // A null key pointer means that a key is to be read: the local starts at 0 and the
            // segment fills it. With a key given, a copy is passed, so the key in the table cannot
            // be changed. The value returned is used by the reading side alone.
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
    // The same convention as for the atom keys, null for reading, with the raw 64-bit number in
    // place of the key object. The segment needs a number it can write to, which get_key does not
    // offer.
    unsigned long long value = key != nullptr ? key->get_key() : 0ull;
    seg.value_uint64(&value);
    return value;
}

template <class MAP>
auto tis_pdb_key_io()
{
    return [](TIS_PDB_SEGMENT& s, const TIS_DELAY_KEY* key) {
        // Puts the number into a key object, as the table expects. While writing this rebuilds the
        // key that was passed in, and tis_pdb_hash ignores the result.
        TIS_DELAY_KEY k;
        k.set_key(tis_pdb_delay_key(s, key));
        return k;
    };
}

// Passes the five factors of an entry without opening an object scope. The table entries use it as
// it is, and the entry's own operator<< wraps it in a scope, so both forms list the same items in
// the same order from one place.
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

// The counterpart for the power tables, again shared by the table and by the entry's own
// operator<<. The values are stored as float here, whereas TIS_POWER_INFO_WRAPPER stores members
// of the same names as double.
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
    // The grid takes 3 x 7 = 21 pointers. Counted from 0, the table at row 1 and column 2 is item
    // 1 * 7 + 2 = 9 in the file. Neither dimension is stored, so a change to one of the two
    // constants changes the layout.
    seg.m_row_index = 0;
    for (unsigned row = 0; row < TIS_MAX_PHYSICAL_PORT; ++row)
    {
        seg.m_element_index = 0;
        for (int column = 0; column < TIS_MAX_DELAY; ++column)
        {
            // The record is that of the class the pointers name, so one template serves the delay
            // grid and the power grid. Each table is a separate object in the store, owned by its
            // cell.
            tis_pdb_owned_ptr(seg, &grid[row][column], &T::s_thunk);
            ++seg.m_element_index;
        }
        seg.m_element_index = -1;
        ++seg.m_row_index;
    }
    // Row and column indexes both go back to -1, the value they have outside a grid, so that the
    // next item is not taken for a cell.
    seg.m_row_index = -1;
}
}  // namespace

void TIS_KEY_TO_DELAY_MAP::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("m_map");
    // The count is the size of the table and the keys are declared as 64-bit numbers. The entries
    // lie in the table by value, so the whole map is one object in the file, with no pointers to
    // its entries.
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
    // The grid comes first, then the one separate table. pdb_unlink for this class has to clear
    // the same 21 cells and the same extra pointer, so a table added here must be added there too.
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
    // No member is stored, but the scope still marks the object's place in the file.
    // TIS_MANAGER_IMPL holds a pointer to an object of this class, so the record must exist even
    // without contents.
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    tis_pdb_end(seg, scope);
}

void TIS_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("m_dtm_node");
    // The node and the manager are passed with value_ptr, since a util owns neither: the store
    // holds the nodes, and the manager is the object that holds the util's device. The two numbers
    // between them are plain values.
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
    // The qualified name calls the base's serialiser and no other, even if operator<< should be
    // virtual. The base part opens its own scope inside this one and comes before the members
    // added here.
    TIS_UTIL::operator<<(seg);
    TIS_PDB_ITEM("m_delay_chain_delay_settings");
    const std::int64_t displacement = seg.m_displacement;
    const std::uint32_t count = tis_pdb_count(seg, m_delay_chain_delay_settings.size());
    seg.begin_collection();
    seg.m_element_index = 0;
    if (seg.m_is_reading)
    {
        // The map is emptied before the read, unlike the tables in tis_pdb_hash. A repeated key
        // can therefore come from the file alone.
        m_delay_chain_delay_settings.clear();
        for (std::uint32_t i = 0; i < count; ++i)
        {
            CGA_UINT_DATA_ENUM key{};
            seg.m_member_name = "Key";
            // The limit is the last value below CGA_UINT_DATA_MAX, so a number that is no entry of
            // the enum is caught here and does not become a key of the map.
            tis_pdb_enum(seg, key, CGA_UINT_DATA_MAX - 1);
            int value = 0;
            seg.m_member_name = "Val";
            seg.value_int(&value);
            // emplace leaves an existing entry as it is and reports false, so the first value
            // would survive and the map would be smaller than the stored count. The file is
            // refused instead.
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
            // The map's keys are const, so a copy is passed. The value can be passed in place,
            // because the loop takes the entries by non-const reference.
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
    // The base device stores no member of its own. The family devices do not call this function:
    // they open their own scope and start directly with their utils.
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
    // The same variable carries the expected count into a write and the stored count out of a
    // read. The callers compare it afterwards with the size they worked out for themselves, so
    // this helper tests the sign alone.
    seg.value_enum(&count);
    // The test must stand before the conversion to unsigned below, which would turn -1 into
    // 4294967295 elements.
    if (count < 0)
    {
        pdb_internal_error("count >= 0");
        return;
    }
    tis_pdb_array(seg, array, element, static_cast<unsigned>(count));
}

int tis_pdb_bytes(int bits)
{
    // Rounds up to whole bytes: 0 bits give 0, 1 to 8 bits give 1 and 9 bits give 2. The sum is
    // made in long long because adding 7 to a number near the largest int would overflow;
    // 2147483647 bits give 268435456 bytes.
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
    // Refused before any array is read, since the sizes in bytes are worked out from these two
    // numbers. A size of -1 would otherwise round to 0 bytes, match an empty array and go on as a
    // negative bit count.
    if (seg.m_is_reading && (m_bit_array_size < 0 || m_special_bit_array_size < 0))
    {
        pdb_internal_error("bit array sizes >= 0");
        tis_pdb_end(seg, scope);
        return;
    }
    // The arrays hold whole bytes: (bits + 7) / 8 of them.
    int bytes = tis_pdb_bytes(m_bit_array_size);
    TIS_PDB_ITEM("m_bit_array");
    // While reading, bytes comes back holding the count found in the file. The line below compares
    // it with the count that follows from the size in bits: for 20 bits that is 3 bytes, and a
    // stored count of 2 refuses the file.
    tis_pdb_counted_array(seg, m_bit_array, bytes, &s_u8_thunk);
    if (bytes != tis_pdb_bytes(m_bit_array_size))
        pdb_internal_error("n == cn");
    // The special bits are handled in the same way as the general ones but have their own size and
    // array, so the two counts are worked out and compared separately.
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
    // The product is made in long long, because 50000 x 50000 = 2500000000 no longer fits an int.
    // With both factors at least 0, a match also proves that the block count is not negative,
    // which the array below needs.
    if (seg.m_is_reading &&
        (m_nx < 0 || m_ny < 0 || static_cast<long long>(m_nx) * m_ny != m_num_of_blocks || m_special_max_num_bits < 0))
    {
        pdb_internal_error("m_num_of_blocks == m_nx * m_ny");
        tis_pdb_end(seg, scope);
        return;
    }
    // A copy is passed as the count, so that the number stored with the array can be compared with
    // m_num_of_blocks. Passing the member itself would let the read overwrite it and leave nothing
    // to compare with.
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
    // Each start must lie between 0 and the number of special bits, both included. With 20 special
    // bits, 20 is accepted as the position just behind the last bit, and 21 refuses the file. The
    // null test covers a netlist of no blocks, whose array may be absent.
    if (seg.m_is_reading && m_special_sram_start != nullptr)
        for (int k = 0; k < m_num_of_blocks; ++k)
            if (m_special_sram_start[k] < 0 || m_special_sram_start[k] > m_special_bit_array_size)
            {
                pdb_internal_error("m_special_sram_start[special_index] >= 0");
                break;
            }
    tis_pdb_end(seg, scope);
}

// --- Delay trees ---------------------------------------------------------------------------

namespace
{
// The highest routing-element type: the managers index their flow tables with it.
constexpr unsigned TIS_PDB_MAX_RE_TYPE = 2688;
}  // namespace

void TIS_RE_DELAY_TREE_NETLIST::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("m_trees");
    // The vector holds the roots alone. Each root is an owned object whose serialiser follows its
    // child and sibling links, so the whole tree comes along with it. Roots are passed through the
    // abstract record, and the object behind each is of a concrete node class.
    tis_pdb_vector(seg, m_trees, [&seg](TIS_RE_DELAY_TREE_NODE*& root) {
        tis_pdb_owned_ptr(seg, &root, &TIS_RE_DELAY_TREE_NODE::s_thunk);
    });
    TIS_PDB_ITEM("m_trees_owned_by_this");
    // The flag is stored as it is and has to be read as well, so that the position in the file is
    // right for what follows. What was read is then replaced, because after a read the nodes
    // belong to the netlist whatever the writing side had.
    tis_pdb_bool(seg, m_trees_owned_by_this);
    // Every root and every link owns its node, so the framework refuses a node reached twice:
    // what is read back is a forest (a cycle would make every walk endless, a shared node would
    // be freed twice).  The nodes just read belong to no allocator and to nobody else: the
    // netlist frees them.
    if (seg.m_is_reading)
        m_trees_owned_by_this = true;
    tis_pdb_end(seg, scope);
}

void TIS_RE_DELAY_TREE_NODE::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("m_first_child");
    // A node has two links however many children it has. For children A, B and C, m_first_child
    // leads to A, A's m_next_sibling to B and B's to C. Both links own what they point to, so the
    // nodes form a tree without shared parts.
    tis_pdb_owned_ptr(seg, &m_first_child, &TIS_RE_DELAY_TREE_NODE::s_thunk);
    TIS_PDB_ITEM("m_next_sibling");
    tis_pdb_owned_ptr(seg, &m_next_sibling, &TIS_RE_DELAY_TREE_NODE::s_thunk);
    TIS_PDB_ITEM("m_gid");
    seg.value_int(&m_gid);
    // The bit fields, read or written at once when they are stored as written (a node holds a
    // dozen); the same bytes as one item each.
    static constexpr unsigned WIDTHS[] = {16, 16, 14, 1, 1, 16, 12, 2};
    // The widths above add up to 16 + 16 + 14 + 1 + 1 + 16 + 12 + 2 = 78 bits for one node. The
    // order of the values below must match that of WIDTHS, of the reading branch and of the single
    // items at the end, since all of them describe the same stretch of the file.
    if (!seg.m_is_reading)
    {
        const unsigned fields[] = {m_re_type,
                                   m_iterm_type,
                                   static_cast<unsigned>(m_oterm_type),
                                   static_cast<unsigned>(m_is_src),
                                   static_cast<unsigned>(m_is_dest),
                                   m_iterm_literal_idx,
                                   static_cast<unsigned>(m_sub_loc),
                                   m_physical_port};
        // False means that the segment does not take the fields in one go, and control then falls
        // through to the single items. That path writes all eight again, so a false result has to
        // mean that nothing was written yet.
        if (seg.put_bit_fields<WIDTHS[0], WIDTHS[1], WIDTHS[2], WIDTHS[3], WIDTHS[4], WIDTHS[5], WIDTHS[6],
                               WIDTHS[7]>(fields))
        {
            // Leaves the segment naming the last member, which is the state in which the
            // item-by-item path ends. What follows sees no difference between the two.
            TIS_PDB_ITEM("m_physical_port");
            tis_pdb_end(seg, scope);
            return;
        }
    }
    // Deliberately left without values: the array is used only if bit_fields reports that it
    // filled it. While writing, it is not touched.
    unsigned fields[std::size(WIDTHS)];
    if (seg.m_is_reading &&
        seg.bit_fields<WIDTHS[0], WIDTHS[1], WIDTHS[2], WIDTHS[3], WIDTHS[4], WIDTHS[5], WIDTHS[6], WIDTHS[7]>(fields))
    {
        m_re_type = static_cast<unsigned short>(fields[0]);
        m_iterm_type = static_cast<unsigned short>(fields[1]);
        m_oterm_type = static_cast<unsigned short>(fields[2]);
        m_is_src = static_cast<unsigned short>(fields[3]);
        m_is_dest = static_cast<unsigned short>(fields[4]);
        m_iterm_literal_idx = static_cast<unsigned short>(fields[5]);
        // The field arrives as 12 plain bits, and the sign has to be restored from the highest of
        // them: 2047 stays 2047, while 4095 becomes -1. The range that survives is -2048 to 2047.
        m_sub_loc = tis_pdb_sign_extend(fields[6], 12);
        m_physical_port = fields[7];
        // Types up to and including 2688 are accepted and 2689 is the first to be refused. The
        // limit matters because the type later serves as an index into the managers' tables.
        if (m_re_type > TIS_PDB_MAX_RE_TYPE)
        {
            // The fields were read together, so no item name has been set for this one. Naming it
            // before the report makes the report speak of the type and not of the link or number
            // read before.
            TIS_PDB_ITEM("m_re_type");
            pdb_internal_error("re_type <= %u", TIS_PDB_MAX_RE_TYPE);
        }
        TIS_PDB_ITEM("m_physical_port");
        tis_pdb_end(seg, scope);
        return;
    }
    // The path for segments that do not store the fields as written, used in both directions. Each
    // call returns the value to keep: the one read, or while writing the one passed in, so the
    // assignment then changes nothing.
    TIS_PDB_ITEM("m_re_type");
    m_re_type = static_cast<unsigned short>(tis_pdb_bit_field(seg, m_re_type, WIDTHS[0]));
    if (seg.m_is_reading && m_re_type > TIS_PDB_MAX_RE_TYPE)
        pdb_internal_error("re_type <= %u", TIS_PDB_MAX_RE_TYPE);
    TIS_PDB_ITEM("m_iterm_type");
    m_iterm_type = static_cast<unsigned short>(tis_pdb_bit_field(seg, m_iterm_type, WIDTHS[1]));
    TIS_PDB_ITEM("m_oterm_type");
    m_oterm_type = static_cast<unsigned short>(tis_pdb_bit_field(seg, m_oterm_type, WIDTHS[2]));
    TIS_PDB_ITEM("m_is_src");
    m_is_src = static_cast<unsigned short>(tis_pdb_bit_field(seg, m_is_src, WIDTHS[3]));
    TIS_PDB_ITEM("m_is_dest");
    m_is_dest = static_cast<unsigned short>(tis_pdb_bit_field(seg, m_is_dest, WIDTHS[4]));
    TIS_PDB_ITEM("m_iterm_literal_idx");
    m_iterm_literal_idx = static_cast<unsigned short>(tis_pdb_bit_field(seg, m_iterm_literal_idx, WIDTHS[5]));
    TIS_PDB_ITEM("m_sub_loc");
    // This field has the signed form, because the plain one would bring a negative location back
    // as a large positive number. The fast path gets the same result with tis_pdb_sign_extend.
    m_sub_loc = tis_pdb_signed_bit_field(seg, m_sub_loc, WIDTHS[6]);
    TIS_PDB_ITEM("m_physical_port");
    m_physical_port = tis_pdb_bit_field(seg, m_physical_port, WIDTHS[7]);
    tis_pdb_end(seg, scope);
}

void TIS_FPGA_RE_DELAY_TREE_NODE::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("TIS_RE_DELAY_TREE_NODE");
    // The general node part, with its links and its own bit fields, comes first in a scope of its
    // own. The four fields added here, 12 + 2 + 1 + 6 = 21 bits, follow it as a separate group and
    // are not packed together with the 78 bits of the base.
    TIS_RE_DELAY_TREE_NODE::operator<<(seg);
    static constexpr unsigned WIDTHS[] = {12, 2, 1, 6};
    if (!seg.m_is_reading)
    {
        const unsigned fields[] = {static_cast<unsigned>(m_leim_idx), m_power_state, m_is_fdim,
                                   m_num_ioclkmux_fanout};
        // The same two ways as in the base class: all fields at once, or one by one if the segment
        // declines. The order of values, WIDTHS, the reading branch and the single items must stay
        // the same.
        if (seg.put_bit_fields<WIDTHS[0], WIDTHS[1], WIDTHS[2], WIDTHS[3]>(fields))
        {
            TIS_PDB_ITEM("m_num_ioclkmux_fanout");
            tis_pdb_end(seg, scope);
            return;
        }
    }
    unsigned fields[std::size(WIDTHS)];
    if (seg.m_is_reading && seg.bit_fields<WIDTHS[0], WIDTHS[1], WIDTHS[2], WIDTHS[3]>(fields))
    {
        // Signed like the location in the base class, so its 12 bits need the sign restored; the
        // three fields after it are plain unsigned numbers.
        m_leim_idx = tis_pdb_sign_extend(fields[0], 12);
        m_power_state = fields[1];
        m_is_fdim = fields[2];
        m_num_ioclkmux_fanout = fields[3];
        TIS_PDB_ITEM("m_num_ioclkmux_fanout");
        tis_pdb_end(seg, scope);
        return;
    }
    TIS_PDB_ITEM("m_leim_idx");
    // The slow path must agree with the fast one about which field is signed, or a file would give
    // other values depending on the path by which it is read.
    m_leim_idx = tis_pdb_signed_bit_field(seg, m_leim_idx, WIDTHS[0]);
    TIS_PDB_ITEM("m_power_state");
    m_power_state = tis_pdb_bit_field(seg, m_power_state, WIDTHS[1]);
    TIS_PDB_ITEM("m_is_fdim");
    m_is_fdim = tis_pdb_bit_field(seg, m_is_fdim, WIDTHS[2]);
    TIS_PDB_ITEM("m_num_ioclkmux_fanout");
    m_num_ioclkmux_fanout = tis_pdb_bit_field(seg, m_num_ioclkmux_fanout, WIDTHS[3]);
    tis_pdb_end(seg, scope);
}

// --- Hard-block physical timing ------------------------------------------------------------

template <>
void pdb_serialize<DB_PORT_ID>(PDB_BASE_SEGMENT& base, void* p)
{
    auto& seg = static_cast<TIS_PDB_SEGMENT&>(base);
    auto& port = *static_cast<DB_PORT_ID*>(p);
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_db_port_id_thunk, &port);
    TIS_PDB_ITEM("m_port_type");
    // The member is unsigned, but its 8 bits are stored as a signed field. A value of 255 goes out
    // as -1 and comes back as 255 through the outer cast, so the round trip loses nothing.
    port.m_port_type = static_cast<std::uint8_t>(
        tis_pdb_signed_bit_field(seg, static_cast<std::int8_t>(port.m_port_type), 8));
    TIS_PDB_ITEM("m_port_enum");
    seg.value_short(&port.m_port_enum);
    TIS_PDB_ITEM("m_index");
    seg.value_short(&port.m_index);
    tis_pdb_end(seg, scope);
}

template <>
void pdb_serialize<TAPI_TIMING_EDGE_DELAYS>(PDB_BASE_SEGMENT& base, void* p)
{
    auto& seg = static_cast<TIS_PDB_SEGMENT&>(base);
    auto& delays = *static_cast<TAPI_TIMING_EDGE_DELAYS*>(p);
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_edge_delays_thunk, &delays);
    TIS_PDB_ITEM("m_delays");
    // The number of delays is fixed by the type and each goes through as a float. The same
    // function serves the delays that lie inside an arc and those the delay cache points to.
    tis_pdb_fixed_array(seg, delays.m_delays, [&seg](float* value) { seg.value_float(value); });
    tis_pdb_end(seg, scope);
}

void TAPI_TIMING_EDGE_ARC::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("m_source");
    // Both ends and the delays lie inside the arc, so their serialisers are called directly on the
    // members and no pointer is stored. Each opens its own nested scope with the record kept in
    // this source.
    pdb_serialize<DB_PORT_ID>(seg, &m_source);
    TIS_PDB_ITEM("m_destination");
    pdb_serialize<DB_PORT_ID>(seg, &m_destination);
    TIS_PDB_ITEM("m_delays");
    pdb_serialize<TAPI_TIMING_EDGE_DELAYS>(seg, &m_delays);
    TIS_PDB_ITEM("m_unateness");
    // Stored as a signed field of 8 bits like the port type, with the casts there and back, so the
    // unsigned member keeps its bits.
    m_unateness = static_cast<std::uint8_t>(tis_pdb_signed_bit_field(seg, static_cast<std::int8_t>(m_unateness), 8));
    tis_pdb_end(seg, scope);
}

void TIS_TIMING_CELL_ARCS::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("m_cell_delays");
    // The arcs are elements by value, written one behind the other within this record. One atom's
    // arcs are thus one object in the file, however many there are.
    tis_pdb_vector(seg, m_cell_delays, [&seg](TAPI_TIMING_EDGE_ARC& arc) { arc << seg; });
    // m_read_into is set by the delay cache when it reads the pointer to this record. The swap
    // moves the vector's storage without copying any arc, and the table entry then has the arcs
    // while the record keeps what the entry held before. A record without a target keeps its own
    // arcs.
    if (seg.m_is_reading && m_read_into != nullptr)
        m_read_into->m_cell_delays.swap(m_cell_delays);
    tis_pdb_end(seg, scope);
}

void TIS_PHYSICAL_TIMING_DELAY_CACHE::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    // One function passes the keys of both tables, with a null pointer standing for a read as in
    // the director. The tables differ in how they store their values.
    const auto key_io = [](TIS_PDB_SEGMENT& s, const unsigned* key) {
        unsigned value = key != nullptr ? *key : 0u;
        s.value_int(&value);
        return value;
    };
    TIS_PDB_ITEM("m_cell_arcs");
    // Each atom's arcs are a record of their own in the file.  A record read is filled later,
    // and then hands its arcs to the atom's entry (entries never move); the cache keeps it.
    tis_pdb_hash(seg, m_cell_arcs, m_cell_arcs.size(), &s_int_thunk, key_io,
                 [this](TIS_PDB_SEGMENT& s, TIS_TIMING_CELL_ARCS& arcs) {
                     // While writing, the pointer stored is the address of the table entry itself,
                     // so the entry is written as an object of its own. While reading it starts as
                     // null and receives an object that the store creates, which is not the entry.
                     TIS_TIMING_CELL_ARCS* record = s.m_is_reading ? nullptr : &arcs;
                     tis_pdb_owned_ptr(s, &record, &TIS_TIMING_CELL_ARCS::s_thunk);
                     // A stored null pointer leaves the table entry as it was inserted, with no
                     // arcs. Otherwise the record learns where its arcs belong, and this must
                     // happen now because its contents may still be outstanding.
                     if (s.m_is_reading && record != nullptr)
                     {
                         record->m_read_into = &arcs;
                         // The record has handed over its arcs, but it remains an object that
                         // somebody has to own, so the cache notes it. pdb_unlink empties this
                         // list for a refused read.
                         m_read_records.push_back(record);
                     }
                 });
    TIS_PDB_ITEM("m_re_delay_db");
    // Here the table's values are themselves pointers, so they can be passed in place and need no
    // detour through a second object. The keys are declared as unsigned, whereas those of the cell
    // arcs are declared as int.
    tis_pdb_hash(seg, m_re_delay_db, m_re_delay_db.size(), &s_unsigned_thunk, key_io,
                 [](TIS_PDB_SEGMENT& s, TAPI_TIMING_EDGE_DELAYS*& delays) {
                     tis_pdb_owned_ptr(s, &delays, &s_edge_delays_thunk);
                 });
    tis_pdb_end(seg, scope);
}

void TIS_PHYSICAL_TIMING_API::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("m_timing_model");
    // The interface keeps its own copy of model and corner, under the same tests as the manager's.
    // The two copies are not compared with each other here.
    tis_pdb_timing_model(seg, m_timing_model);
    TIS_PDB_ITEM("m_timing_corner");
    tis_pdb_translator_enum(seg, m_timing_corner, &dstr_is_valid_dev_timing_model_enum);
    TIS_PDB_ITEM("m_delay_cache");
    tis_pdb_owned_ptr(seg, &m_delay_cache, &TIS_PHYSICAL_TIMING_DELAY_CACHE::s_thunk);
    TIS_PDB_ITEM("m_manager_impl");
    // A way back to the owner, stored without ownership. An owning pointer would make the manager
    // and this interface own each other.
    seg.value_ptr(&m_manager_impl, &TIS_MANAGER_IMPL::s_thunk);
    tis_pdb_end(seg, scope);
}

// --- Plain records that no stored object refers to -----------------------------------------

void CDB_ATOM_SYNTH_DATA::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("m_fanin_delay");
    seg.value_int(&m_fanin_delay);
    TIS_PDB_ITEM("m_fanout_delay");
    seg.value_int(&m_fanout_delay);
    tis_pdb_end(seg, scope);
}

void TIS_DELAY_WRAPPER::operator<<(TIS_PDB_SEGMENT& seg)
{
    // The five members have the names and the order of those in a delay table entry, but they
    // belong to another class, so tis_pdb_delay_node cannot be used for them.
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("m_rise_delay");
    seg.value_float(&m_rise_delay);
    TIS_PDB_ITEM("m_fall_delay");
    seg.value_float(&m_fall_delay);
    TIS_PDB_ITEM("m_min_rise_delay");
    seg.value_float(&m_min_rise_delay);
    TIS_PDB_ITEM("m_min_fall_delay");
    seg.value_float(&m_min_fall_delay);
    TIS_PDB_ITEM("m_delay_modification_factor");
    seg.value_float(&m_delay_modification_factor);
    tis_pdb_end(seg, scope);
}

void TIS_POWER_INFO_WRAPPER::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("m_rise_slope");
    // Stored as double, unlike the float values of the power table entries. The two layouts are
    // therefore not interchangeable although the names agree.
    seg.value_double(&m_rise_slope);
    TIS_PDB_ITEM("m_fall_slope");
    seg.value_double(&m_fall_slope);
    TIS_PDB_ITEM("m_output_cap");
    seg.value_double(&m_output_cap);
    tis_pdb_end(seg, scope);
}

// An empty class: not even an object scope.
void TIS_RE_MAP_NODE::operator<<(TIS_PDB_SEGMENT&) {}

// The form with a scope, for an entry handled as an object. Entries inside a table go through
// tis_pdb_delay_node directly and have no scope in the file.
void TIS_KEY_TO_DELAY_MAP_NODE::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    tis_pdb_delay_node(seg, *this);
    tis_pdb_end(seg, scope);
}

void TIS_KEY_TO_POWER_INFO_MAP_4_NODE::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    tis_pdb_power_node(seg, *this);
    tis_pdb_end(seg, scope);
}

void TIS_LOGICAL_ATOM_PORT_KEY::operator<<(TIS_PDB_SEGMENT& seg)
{
    // The atom is an int, and the port and its index are short values, in this order. A change of
    // a member's type needs a change of the call that passes it, since the call decides how many
    // bytes go into the file.
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("m_atom_id");
    seg.value_int(&m_atom_id);
    TIS_PDB_ITEM("m_port_id");
    seg.value_short(&m_port_id);
    TIS_PDB_ITEM("m_port_index");
    seg.value_short(&m_port_index);
    tis_pdb_end(seg, scope);
}

// --- Family devices ------------------------------------------------------------------------

namespace
{
// The util vectors of one device: each util owned by its vector alone.  After reading, every
// util of vector k is present and of the class that type k holds, so that comparing utils of
// one type never meets a util of another class.
void tis_pdb_util_vector(TIS_PDB_SEGMENT& seg, std::vector<TIS_UTIL*>& utils)
{
    tis_pdb_vector(seg, utils, [&seg, &utils](TIS_UTIL*& util) {
        // The utils of one type may lie apart in memory, among those of the other types: writing,
        // each is fetched a few elements before its pointer asks it for its class.
        constexpr std::size_t AHEAD = 8;
        // Restricted to writing, because during a read the pointers further on in the vector have
        // not been filled in yet.
        if (!seg.m_is_reading)
        {
            // The position is worked out from the element's address, so util must be a reference
            // into the vector's own storage. Element 3 asks for element 11; in a vector of 10,
            // element 1 still asks for element 9 and those after it ask for nothing. The prefetch
            // is a hint and changes no result.
            const std::size_t ahead = static_cast<std::size_t>(&util - utils.data()) + AHEAD;
            if (ahead < utils.size())
                __builtin_prefetch(utils[ahead]);
        }
        // The pointer is stored through the base's record, so the class in the file is that of the
        // actual util. Whether it is the right class for its vector is tested later by
        // tis_pdb_check_device.
        tis_pdb_owned_ptr(seg, &util, &TIS_UTIL::s_thunk);
    });
}

void tis_pdb_element_util_vector(PDB_BASE_SEGMENT& seg, void* p)
{
    tis_pdb_util_vector(static_cast<TIS_PDB_SEGMENT&>(seg), *static_cast<std::vector<TIS_UTIL*>*>(p));
}

// The key multimap of one util type: count, then "Key" and "Val" per entry in the order of
// insertion.
void tis_pdb_element_util_multimap(PDB_BASE_SEGMENT& base, void* p)
{
    auto& seg = static_cast<TIS_PDB_SEGMENT&>(base);
    auto& map = *static_cast<TIS_HULM_UTIL_MULTIMAP*>(p);
    const std::int64_t displacement = seg.m_displacement;
    const std::uint32_t count = tis_pdb_count(seg, map.size());
    // The same sequence of segment calls as in tis_pdb_hash, but the order needs no sorting: the
    // multimap already gives its entries in the order in which they were inserted.
    seg.begin_collection();
    seg.m_element_index = 0;
    if (seg.m_is_reading)
    {
        map.clear();
        for (std::uint32_t i = 0; i < count; ++i)
        {
            unsigned key = 0;
            seg.m_member_name = "Key";
            seg.value_int(&key);
            TIS_UTIL* util = nullptr;
            seg.m_member_name = "Val";
            tis_pdb_owned_ptr(seg, &util, &TIS_UTIL::s_thunk);
            // There is no test for a repeated key, since several utils may share one. Inserting in
            // the order of the file reproduces the order that the writing side had.
            map.insert(key, util);
            ++seg.m_element_index;
        }
    }
    else
    {
        for (auto& element : map)
        {
            // The key is copied because the segment takes a pointer through which it could write.
            // The util pointer is passed in place.
            unsigned key = element.first;
            seg.m_member_name = "Key";
            seg.value_int(&key);
            seg.m_member_name = "Val";
            seg.value_ptr(&element.second, &TIS_UTIL::s_thunk);
            ++seg.m_element_index;
        }
    }
    seg.map_key_type(seg.m_position, &s_unsigned_thunk);
    seg.m_displacement = displacement;
    seg.m_element_index = -1;
    seg.end_collection();
}

void tis_pdb_check_utils(const TIS_UTIL* util, const PDB_THUNK_INFO* expected, int type)
{
    // Compares record addresses, so the util has to be of exactly the expected class; one derived
    // from it does not pass. A type without a class in the table accepts no util at all, and a
    // null util is refused as well.
    if (expected == nullptr || util == nullptr || util->pdb_thunk_info() != expected)
        pdb_internal_error("util of type %d of its type's class", type);
}

// A counted array of fixed count behind a pointer member: the count, then the array.  A count
// other than the compiled one, or an array stored as none (a device is never written without
// one), refuses the file: false tells the device's serialiser to stop there.
template <class T, std::size_t N>
bool tis_pdb_device_array(TIS_PDB_SEGMENT& seg, std::unique_ptr<T[]>& array, const PDB_THUNK_INFO* element)
{
    // Starts as the compiled count. While writing, this is what gets stored; while reading, the
    // segment replaces it with the file's count, and a file made with another number of util types
    // is refused before any of the array is read.
    std::uint32_t n = N;
    seg.value_enum(&n);
    if (n != N)
    {
        pdb_internal_error("n == cn");
        return false;
    }
    // An array written as none would be refused on the way back in, so an unfilled device gets N
    // empty elements first and its file can be read again.
    if (!seg.m_is_reading && array == nullptr)
    {
        // A device made for reading and never filled: its types are all empty.
        array = std::make_unique<T[]>(N);
    }
    // The segment works on a plain pointer, and a read may replace it with a newly made array.
    // Until that array has been handed to the unique_ptr below, this local variable is its only
    // holder.
    T* items = array.get();
    try
    {
        tis_pdb_array(seg, items, element, static_cast<unsigned>(N));
    }
    catch (...)
    {
        // A refused read: the device frees what was read of the array.
        if (items != nullptr && items != array.get())
            array.reset(items);
        // The exception goes on to the caller once the device has taken over the partial array.
        // Without that step the array would have no owner after this function is left.
        throw;
    }
    // The pointer is compared first, because calling reset with the array already held would
    // delete it and keep the dead pointer. After a read that made a new array, reset frees the old
    // one and takes the new, which must come from new[] as unique_ptr<T[]> frees it with delete[].
    if (seg.m_is_reading && items != array.get())
        array.reset(items);
    // The count matched, but the file held no array behind it. The code after the read indexes the
    // array by type without testing it, so this case has to end the read.
    if (seg.m_is_reading && array == nullptr)
    {
        pdb_internal_error("a device array stored as none");
        return false;
    }
    return true;
}

template <std::size_t N>
void tis_pdb_check_device(const std::unique_ptr<std::vector<TIS_UTIL*>[]>& utils,
                          const PDB_THUNK_INFO* const (&classes)[N])
{
    // The number of types comes from the table of classes, so that table must have one entry for
    // each element of the device's array. The index in one is the util type in the other.
    for (std::size_t type = 0; type < N; ++type)
        for (const TIS_UTIL* util : utils[type])
        {
            // The same three conditions as in tis_pdb_check_utils, but this loop stops at the
            // first util that fails. An empty vector passes whatever its class entry says, because
            // there is nothing in it to compare.
            if (classes[type] == nullptr || util == nullptr || util->pdb_thunk_info() != classes[type])
            {
                pdb_internal_error("util of type %zu of its type's class", type);
                return;
            }
        }
}
}  // namespace

void TIS_HULM_DEVICE::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("m_utils");
    // False means that the array was refused and reported. The function then closes its scope and
    // leaves, since neither the position in the file nor the array can be relied on for the second
    // member or for the checks.
    if (!tis_pdb_device_array<UTIL_VECTOR, TIS_HULM_UTIL_TYPE_MAX>(seg, m_utils, &s_util_vector_thunk))
    {
        tis_pdb_end(seg, scope);
        return;
    }
    TIS_PDB_ITEM("m_hash_utils");
    if (!tis_pdb_device_array<TIS_HULM_UTIL_MULTIMAP, TIS_HULM_UTIL_TYPE_MAX>(seg, m_hash_utils,
                                                                              &s_util_multimap_thunk))
    {
        tis_pdb_end(seg, scope);
        return;
    }
    if (seg.m_is_reading)
    {
        // The checks wait until both arrays are complete. They need the classes of the utils and
        // not their contents, and they protect later code that compares utils of one type as if
        // they were of one class.
        tis_pdb_check_device(m_utils, TIS_PDB_HULM_UTIL_CLASSES);
        // The multimaps are tested against the same table of classes as the vectors, type by type.
        // A util found by its key has to be of the same class as one found in the vector of that
        // type.
        for (int type = 0; type < TIS_HULM_UTIL_TYPE_MAX; ++type)
            for (const auto& element : m_hash_utils[type])
                tis_pdb_check_utils(element.second, TIS_PDB_HULM_UTIL_CLASSES[type], type);
    }
    tis_pdb_end(seg, scope);
}

void TIS_GORSE_DEVICE::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("m_utils");
    if (!tis_pdb_device_array<UTIL_VECTOR, TIS_GORSE_UTIL_TYPE_MAX>(seg, m_utils, &s_util_vector_thunk))
    {
        tis_pdb_end(seg, scope);
        return;
    }
    // This device has the vectors alone and no multimaps, so one check covers it. While writing,
    // the check is left out: it exists for what comes from a file.
    if (seg.m_is_reading)
        tis_pdb_check_device(m_utils, TIS_PDB_GORSE_UTIL_CLASSES);
    tis_pdb_end(seg, scope);
}

void TIS_WOLMERKV_DEVICE::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("m_utils");
    // The template arguments fix the element type and the number of types for this family.
    // Changing the number of util types changes the count in the file, and older files are then
    // refused by the count test.
    if (!tis_pdb_device_array<UTIL_VECTOR, TIS_WOLMERKV_UTIL_TYPE_MAX>(seg, m_utils, &s_util_vector_thunk))
    {
        tis_pdb_end(seg, scope);
        return;
    }
    if (seg.m_is_reading)
        tis_pdb_check_device(m_utils, TIS_PDB_WOLMERKV_UTIL_CLASSES);
    tis_pdb_end(seg, scope);
}

// --- Release of a refused read -------------------------------------------------------------
// A refused read destroys every object it created, each on its own.  First each object forgets
// the objects of the store that its destructor would free; then the destructors run.  The
// outside library's port and edge-delay records hold plain values: their storage is freed
// without a destructor.

static_assert(std::is_trivially_destructible_v<DB_PORT_ID> &&
              std::is_trivially_destructible_v<TAPI_TIMING_EDGE_DELAYS>);

void TIS_MANAGER::pdb_unlink() noexcept
{
    // Exactly the three pointers that operator<< stores. The objects behind them are destroyed
    // separately after a refused read, so leaving one in place would make this object's destructor
    // free it a second time.
    m_tis_manager_impl = nullptr;
    m_tis_re_netlist = nullptr;
    m_parasitic_data = nullptr;
}

bool TIS_MANAGER::pdb_owned(bool held) noexcept
{
    try
    {
        // Ownership is checked before any node is told that it is owned, so a refusal leaves the
        // nodes as they were. A result of false says that the manager does not vouch for what was
        // read.
        if (!held || !check_read_node_ownership())
            return false;
    }
    catch (...)
    {
        // The function is noexcept, so an exception that left it would end the program. The
        // failure becomes a plain refusal instead.
        return false;
    }
    // Null entries in the list are allowed and skipped. The nodes are told one by one, once the
    // manager as a whole has passed its check.
    if (m_tis_manager_impl != nullptr)
        for (DTM_NODE* node : m_tis_manager_impl->m_dtm_nodes)
            if (node != nullptr)
                node->pdb_owned(true);
    return true;
}

bool TIS_MANAGER::pdb_adopt(void* object, const PDB_THUNK_INFO* record) noexcept
{
    // Takes in tree nodes of the timing netlist and nothing else. The test of the record must come
    // before the cast in the next step, since a void* carries no type and the cast would accept an
    // object of another class without complaint.
    if (m_tis_manager_impl == nullptr || record == nullptr || !record->same_class(&DTM_NODE::s_thunk))
        return false;
    return m_tis_manager_impl->adopt_read_node(static_cast<DTM_NODE*>(object));
}

bool TIS_MANAGER_IMPL::adopt_read_node(DTM_NODE* node) noexcept
{
    // A node found in the index is already on the store's list, so the answer is yes without
    // noting it again; noting it twice would give it two owners. The lookup relies on the index
    // that was rebuilt after the list was read.
    if (m_dtm_node_index.find(node) >= 0)
        return true;
    try
    {
        // Nodes that were read but are not on the list are kept here. Growing the vector may fail
        // for lack of memory, and false then tells the caller that the node has not been taken
        // over.
        m_read_nodes.push_back(node);
    }
    catch (...)
    {
        return false;
    }
    return true;
}

void TIS_MANAGER_IMPL::pdb_unlink() noexcept
{
    // Follows the members that operator<< stores: pointers become null, and the lists and their
    // index are emptied together so that they do not disagree. The director is absent because its
    // table holds plain numbers and no objects of the store.
    m_dtm_persistent_root_node = nullptr;
    m_dtm_nodes.clear();
    m_dtm_node_index.clear();
    m_read_nodes.clear();
    m_device = nullptr;
    // The maps are parts of this object and not objects of their own, so they are destroyed with
    // it. Each is asked to forget its tables here, or its destructor would free tables that are
    // destroyed separately.
    m_clock_uncertainties.pdb_unlink();
    m_iterm_delays.pdb_unlink();
    m_input_transition_times.pdb_unlink();
    m_re_delays.pdb_unlink();
    m_power_info.pdb_unlink();
    m_lut_input_to_combout_index_delays = nullptr;
    m_physical_api = nullptr;
}

void TIS_DELAY_MAP::pdb_unlink() noexcept
{
    // Sets the 21 cells of the grid and the separate table to null, the same pointers that
    // operator<< stores. The reference to the pointer in the inner loop is needed, since a copy
    // would leave the cell unchanged.
    for (auto& row : m_delay_map_4)
        for (TIS_KEY_TO_DELAY_MAP*& table : row)
            table = nullptr;
    m_delay_map_re_id = nullptr;
}

void TIS_KEY_TO_POWER_INFO_MAP::pdb_unlink() noexcept
{
    // The same loop for the power tables. There is no extra table beside the grid in this class.
    for (auto& row : m_power_info_map_4)
        for (TIS_KEY_TO_POWER_INFO_MAP_4*& table : row)
            table = nullptr;
}

void TIS_ADVANCED_PARASITIC_DATA::pdb_unlink() noexcept
{
    m_general_interconnect_enabled_bit_set = nullptr;
}

void TIS_RE_DELAY_TREE_NETLIST::pdb_unlink() noexcept
{
    // The vector holds plain pointers, so clearing it destroys no node. With no roots left, the
    // flag that says who owns the trees has nothing to act on.
    m_trees.clear();
}

void TIS_PHYSICAL_TIMING_API::pdb_unlink() noexcept
{
    // The cache is the object owned from here. The pointer to the manager does not own anything,
    // but the manager may be destroyed before this object, and null keeps no address of a dead
    // object.
    m_delay_cache = nullptr;
    m_manager_impl = nullptr;
}

void TIS_PHYSICAL_TIMING_DELAY_CACHE::pdb_unlink() noexcept
{
    // The cell arcs lie in the table; the records they were read from are the store's.
    m_read_records.clear();
    // Keeps the keys and clears the pointers alone, so the table's structure is untouched and
    // nothing is allocated or rehashed in a function that must not throw.
    m_re_delay_db.for_each([](unsigned, TAPI_TIMING_EDGE_DELAYS*& delays) { delays = nullptr; });
}

namespace
{
template <std::size_t N>
void tis_pdb_unlink_utils(std::unique_ptr<std::vector<TIS_UTIL*>[]>& utils) noexcept
{
    // A device whose read stopped early may have no array yet, hence the null test. Clearing a
    // vector of plain pointers drops the addresses and destroys no util. N must be the family's
    // own number of types, as the array does not know its length.
    if (utils != nullptr)
        for (std::size_t type = 0; type < N; ++type)
            utils[type].clear();
}
}  // namespace

void TIS_HULM_DEVICE::pdb_unlink() noexcept
{
    // Both containers must let go of their utils. The multimap entries stay in place and have
    // their pointers set to null, while the vectors are emptied.
    tis_pdb_unlink_utils<TIS_HULM_UTIL_TYPE_MAX>(m_utils);
    if (m_hash_utils != nullptr)
        for (int type = 0; type < TIS_HULM_UTIL_TYPE_MAX; ++type)
            for (auto& element : m_hash_utils[type])
                element.second = nullptr;
}

void TIS_GORSE_DEVICE::pdb_unlink() noexcept
{
    // The vectors are the one place where this device holds objects of the store, so emptying them
    // is enough.
    tis_pdb_unlink_utils<TIS_GORSE_UTIL_TYPE_MAX>(m_utils);
}

void TIS_WOLMERKV_DEVICE::pdb_unlink() noexcept
{
    // As for the Gorse device, but with the number of types of this family, which must be the one
    // used in operator<< for the same array.
    tis_pdb_unlink_utils<TIS_WOLMERKV_UTIL_TYPE_MAX>(m_utils);
}

#undef TIS_PDB_FILE
#undef TIS_PDB_ELEMENT
#undef TIS_PDB_PLAIN_HOOKS
#undef TIS_PDB_VIRTUAL_HOOKS
