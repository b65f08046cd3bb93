// Persistent classes of the programming library: the records of the member types, the
// class records (alphabetical order), and the serialisers, each one routine that writes
// when the segment writes and reads when it reads.
//
// What an archive holds comes from outside: every check on what was read (computed array
// counts, repeated map keys, string lengths, count members against what they count, owned
// objects reached twice) goes through pdb_internal_error, which refuses the archive as
// damaged while reading.  The same checks while writing are broken invariants of the
// program that built the objects.
#include "vessick_internal_error.h"
#include "pgmio_adapter_data_server.h"
#include "pgmio_jtag_info.h"
#include "pgmio_pcf_entry.h"
#include "pgmio_pcf_info_export.h"
#include "pgmio_pdb_checks.h"
#include "pgmio_sensitivity_map.h"

#include "pdb.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

using PGMIO_PDB_SEGMENT = PDB_SEGMENT_TEMPLATE<PDB_DDB_SEG_BASE>;

namespace
{
// ---------------------------------------------------------------------------
// Shared rules
// ---------------------------------------------------------------------------

// Names the member that follows.
#define PGMIO_PDB_ITEM(name)        \
    do                              \
    {                               \
        seg.m_line = __LINE__;      \
        seg.m_member_name = (name); \
    } while (0)

// The object scope: context and reference offset kept and put back around it.
struct PGMIO_PDB_SCOPE
{
    // The segment's m_context as it stood outside the object; pgmio_pdb_end writes it back.
    std::uint64_t context;
    // The segment's m_displacement as it stood outside the object. The array and collection
    // helpers keep a similar copy of their own, because they change the offset from element to
    // element.
    std::int64_t displacement;
};

// Opens an object and hands back the state that pgmio_pdb_end needs to close it. The scope is a
// plain struct without a destructor, so nothing closes it by itself: a serialiser that returns
// normally must pass it to pgmio_pdb_end, and an early return between the two calls would leave
// the segment inside the object.
PGMIO_PDB_SCOPE pgmio_pdb_begin(PGMIO_PDB_SEGMENT& seg, const PDB_THUNK_INFO* record, void* object)
{
    // The copy is taken before begin_object, so whatever that call or the members do to the two
    // fields is undone at the end.
    PGMIO_PDB_SCOPE scope{seg.m_context, seg.m_displacement};
    seg.begin_object(record, object);
    return scope;
}

// Closes what pgmio_pdb_begin opened. Both fields go back before end_object is called, so that
// call runs with the values the enclosing object had before begin_object, and the next member of
// the enclosing object starts from them too.
void pgmio_pdb_end(PGMIO_PDB_SEGMENT& seg, const PGMIO_PDB_SCOPE& scope)
{
    seg.m_displacement = scope.displacement;
    seg.m_context = scope.context;
    seg.end_object();
}

// A value read from an archive that cannot be: the archive is damaged.
void pgmio_pdb_damaged(const char* what)
{
    // The text goes in as an argument of "%s", not as the format itself, so a percent sign in a
    // condition's text would be printed and not interpreted.
    pdb_internal_error("%s", what);
}

// The current value goes in and the returned one is stored, so the same statement serves writing
// and reading.
void pgmio_pdb_bool(PGMIO_PDB_SEGMENT& seg, bool& value)
{
    value = seg.value_bool(value);
}

// Strings: 32-bit length, then the characters.
void pgmio_pdb_string(PGMIO_PDB_SEGMENT& seg, std::string& text)
{
    // The size is tested at full width before it is narrowed to 32 bits below. A string of
    // 4294967301 characters would otherwise be narrowed to 5 and pass the second test. The longest
    // string accepted has INT_MAX - 1, that is 2147483646, characters.
    if (!seg.m_is_reading && text.size() >= static_cast<unsigned int>(INT_MAX))
        PGMIO_INTERNAL_ERROR("str.size() < static_cast<unsigned int>((STL_NUMERIC_LIMITS(int)::max)())");
    // While writing, this is the length stored. While reading, it is just a starting value that
    // count_u32 replaces with the archive's length.
    std::uint32_t length = static_cast<std::uint32_t>(text.size());
    seg.count_u32(length);
    // The same limit for a length that came from the archive. It has to be tested here, before
    // string_body works with that length.
    if (length >= static_cast<unsigned int>(INT_MAX))
    {
        pgmio_pdb_damaged("str.size() < static_cast<unsigned int>((STL_NUMERIC_LIMITS(int)::max)())");
        // Leaves the text as it was: string_body is not reached with a refused length.
        return;
    }
    seg.string_body(length, text);
}

// Fixed arrays: each element's reference is the one before it.
template <class T>
void pgmio_pdb_fixed(PGMIO_PDB_SEGMENT& seg, T* first, int n)
{
    // An empty array leaves the segment's index and offset untouched.
    if (n <= 0)
        return;
    // The first element keeps the offset the member came with; the later ones use minus the
    // element size. For an array of 16-bit values the offsets are therefore the member's own, then
    // -2, -2 and so on. The copy restores the member's offset for whatever follows the array.
    const std::int64_t displacement = seg.m_displacement;
    seg.m_element_index = 0;
    for (int i = 0; i < n; ++i)
    {
        // The element's size picks the transfer when the template is compiled, so characters and
        // bytes share value_u8 and signedness plays no part. Whatever is not one or two bytes wide
        // goes to value_u32, so an element type of eight bytes does not belong here.
        if constexpr (sizeof(T) == 1)
            seg.value_u8(first[i]);
        else if constexpr (sizeof(T) == 2)
            seg.value_u16(first[i]);
        else
            seg.value_u32(first[i]);
        ++seg.m_element_index;
        // Set after the transfer, so it applies from the second element on.
        seg.m_displacement = -static_cast<std::int64_t>(sizeof(T));
    }
    // An index of -1 is what the sequence and map helpers leave behind as well: no element is in
    // progress.
    seg.m_element_index = -1;
    seg.m_displacement = displacement;
}

// A heap array whose count the members already passed give.  A different count read from
// the archive refuses it.
template <class T>
void pgmio_pdb_computed_array(PGMIO_PDB_SEGMENT& seg, T*& array, const PDB_THUNK_INFO* element,
                              std::uint64_t expected)
{
    // The count is stored in 32 bits, while the expected value can be a product that does not fit.
    // A table of 65536 by 65536 entries expects 4294967296, which would be cut to 0 and then agree
    // with an empty array, so it is refused before the cast.
    if (expected > 0xFFFFFFFFull)
    {
        pgmio_pdb_damaged("n == cn");
        return;
    }
    // While writing, n goes out unchanged and the comparison below holds. While reading, it comes
    // back as the archive's count and is compared with what the count members promised.
    std::uint32_t n = static_cast<std::uint32_t>(expected);
    seg.count_u32(n);
    if (n != expected)
    {
        if (seg.m_is_reading)
            pgmio_pdb_damaged("n == cn");
        else
            PGMIO_INTERNAL_ERROR("n == cn");
        // The array is not transferred under a count that disagrees: code that later walks it by
        // the count members would run past its end or miss entries.
        return;
    }
    // From here n equals the expected count, so the owner's count members describe the array
    // exactly.
    seg.dynamic_array(array, element, n, false);
}

// Collection size checks, before and after the count.
template <class C>
std::uint32_t pgmio_pdb_count(PGMIO_PDB_SEGMENT& seg, const C& container)
{
    // Tested at full width, before the cast to 32 bits could hide an excess.
    if (!seg.m_is_reading && container.size() > 0xFFFFFFFFull)
        pdb_internal_error("stsize <= UINT_MAX");
    // While reading, the container's present size is just a starting value that the archive's
    // count replaces.
    std::uint32_t count = static_cast<std::uint32_t>(container.size());
    seg.count_u32(count);
    // Covers both directions, and a count equal to the limit is already refused. The callers
    // resize or fill their container from the returned value, so the test has to come before they
    // allocate for it.
    if (count >= PDB_MAX_COLLECTION_SIZE)
        pdb_internal_error("size < PDB_MAX_COLLECTION_SIZE");
    return count;
}

// Vectors and deques held in an object: count, items "Val", each referring to the one before.
template <class C, class F>
void pgmio_pdb_sequence(PGMIO_PDB_SEGMENT& seg, C& items, F&& transfer)
{
    // The offset is changed for the elements below and put back at the end, so that the member
    // after the collection is not measured from its last element.
    const std::int64_t displacement = seg.m_displacement;
    const std::uint32_t count = pgmio_pdb_count(seg, items);
    seg.begin_collection();
    // The container gets its final size before the loop, so the loop can fill elements in place
    // and their addresses do not move while the rest are read. A count of 0 empties the container
    // and skips the loop.
    if (seg.m_is_reading)
        items.resize(count);
    seg.m_member_name = "Val";
    seg.m_element_index = 0;
    std::size_t i = 0;
    for (auto& item : items)
    {
        // The first element has offset 0, later ones minus the size of an element: for a deque of
        // 16-bit tags that gives 0, -2, -2. The size is that of the element object itself, so a
        // nested vector counts as its own header and not as its contents.
        seg.m_displacement = i == 0 ? 0 : -static_cast<std::int64_t>(sizeof(item));
        // The transfer works on the element by reference: it stores the element while writing and
        // overwrites it while reading. It may be a sequence of its own, as with nested vectors.
        transfer(seg, item);
        ++seg.m_element_index;
        ++i;
    }
    seg.m_displacement = displacement;
    seg.m_element_index = -1;
    seg.end_collection();
}

// Maps held in an object: count, then "Key" and "Val" per entry; a key that comes twice
// refuses the archive.
template <class M, class K, class V>
void pgmio_pdb_map(PGMIO_PDB_SEGMENT& seg, M& map, const PDB_THUNK_INFO* key_record, K&& key_transfer,
                   V&& value_transfer)
{
    // Kept for the same reason as in pgmio_pdb_sequence. The map's two directions need separate
    // loops, because reading has to create the entries while writing walks existing ones.
    const std::int64_t displacement = seg.m_displacement;
    const std::uint32_t count = pgmio_pdb_count(seg, map);
    seg.begin_collection();
    seg.m_element_index = 0;
    if (seg.m_is_reading)
    {
        // Entries from before the read must go first: one of them could share a key with the
        // archive and be reported as a duplicate, and the size comparison below would be off.
        map.clear();
        // Entries are written in the map's own iteration order. For an ordered map the keys thus
        // come back ascending, and the position after the last insertion is the right hint for the
        // next one. A wrong hint would cost time but not change the result.
        auto hint = map.end();
        for (std::uint32_t i = 0; i < count; ++i)
        {
            // A fresh key per entry: the key must be complete before it is inserted, since a key
            // inside a map cannot be changed afterwards.
            typename M::key_type key{};
            seg.m_member_name = "Key";
            seg.m_displacement = 0;
            key_transfer(seg, key);
            // emplace_hint inserts nothing when the key exists and returns the existing entry, so
            // the unchanged size is what reveals the duplicate. With keys 4, 7, 7 the size stays
            // at 2 on the third pass and the archive is refused before the second value for 7
            // overwrites the first.
            const std::size_t before = map.size();
            hint = map.emplace_hint(hint, key, typename M::mapped_type{});
            if (map.size() == before)
                pgmio_pdb_damaged("size == (UINT)_map.size()");
            seg.m_member_name = "Val";
            // The value is read straight into the map's own entry, not into a local that is copied
            // in later. Entries of a map stay at their address while others are added.
            value_transfer(seg, hint->second);
            // Moves past the entry just inserted, which is the end of the map as long as the keys
            // ascend.
            ++hint;
            ++seg.m_element_index;
        }
        // A second guard over the whole map, so that the stored count and the number of entries
        // agree when the read is done.
        if (count != map.size())
            pgmio_pdb_damaged("size == (UINT)_map.size()");
    }
    else
    {
        for (auto& entry : map)
        {
            // The key is copied because the transfers take a reference they may write to, while
            // keys inside a map are const. The copy is discarded.
            typename M::key_type key = entry.first;
            seg.m_member_name = "Key";
            key_transfer(seg, key);
            seg.m_member_name = "Val";
            value_transfer(seg, entry.second);
            ++seg.m_element_index;
        }
    }
    // Runs in both directions, after the entries and while the collection is still open; the
    // record has to describe the same type as the map's keys.
    seg.map_key_type(nullptr, key_record);
    seg.m_displacement = displacement;
    seg.m_element_index = -1;
    seg.end_collection();
}

// Element transfers.
void pgmio_pdb_u8(PGMIO_PDB_SEGMENT& seg, std::uint8_t& v) { seg.value_u8(v); }
// Takes exactly a 16-bit unsigned reference, so it can be handed to the sequence and map helpers
// by address without template arguments.
void pgmio_pdb_u16(PGMIO_PDB_SEGMENT& seg, std::uint16_t& v) { seg.value_u16(v); }
// A template so that signed and unsigned 32-bit elements share it. Callers that pass its address
// must spell out the type, and that type must match the container's element, since the parameter
// is a reference.
template <class T>
void pgmio_pdb_u32(PGMIO_PDB_SEGMENT& seg, T& v) { seg.value_u32(v); }
// Enumerations go through count_u32 and not value_u32, as the single enumeration members of the
// serialisers below also do.
template <class E>
void pgmio_pdb_enum(PGMIO_PDB_SEGMENT& seg, E& v) { seg.count_u32(v); }

// Element records' serialise callbacks.
template <class T>
void pgmio_pdb_element(PDB_BASE_SEGMENT& seg, void* p);

// These callbacks receive an untyped pointer and cast it without a check, so a record must pair a
// type with the callback of that same type. The general template above is only declared: a record
// for an element type without a specialisation here does not link.
template <>
void pgmio_pdb_element<std::uint8_t>(PDB_BASE_SEGMENT& seg, void* p)
{
    pgmio_pdb_u8(static_cast<PGMIO_PDB_SEGMENT&>(seg), *static_cast<std::uint8_t*>(p));
}
template <>
void pgmio_pdb_element<std::uint16_t>(PDB_BASE_SEGMENT& seg, void* p)
{
    pgmio_pdb_u16(static_cast<PGMIO_PDB_SEGMENT&>(seg), *static_cast<std::uint16_t*>(p));
}
template <>
void pgmio_pdb_element<std::int32_t>(PDB_BASE_SEGMENT& seg, void* p)
{
    pgmio_pdb_u32(static_cast<PGMIO_PDB_SEGMENT&>(seg), *static_cast<std::int32_t*>(p));
}
template <>
void pgmio_pdb_element<std::uint32_t>(PDB_BASE_SEGMENT& seg, void* p)
{
    pgmio_pdb_u32(static_cast<PGMIO_PDB_SEGMENT&>(seg), *static_cast<std::uint32_t*>(p));
}
template <>
void pgmio_pdb_element<DEV_DEVICE_ENUM>(PDB_BASE_SEGMENT& seg, void* p)
{
    pgmio_pdb_enum(static_cast<PGMIO_PDB_SEGMENT&>(seg), *static_cast<DEV_DEVICE_ENUM*>(p));
}
template <>
void pgmio_pdb_element<std::string>(PDB_BASE_SEGMENT& seg, void* p)
{
    pgmio_pdb_string(static_cast<PGMIO_PDB_SEGMENT&>(seg), *static_cast<std::string*>(p));
}
// The element is itself a pointer, so p is the address of a slot in the array. object_pointer gets
// the slot by reference and can therefore store a new pointer in it while reading.
template <>
void pgmio_pdb_element<PGM_BIT_ARRAY*>(PDB_BASE_SEGMENT& seg, void* p)
{
    static_cast<PGMIO_PDB_SEGMENT&>(seg).object_pointer(*static_cast<PGM_BIT_ARRAY**>(p), &PGM_BIT_ARRAY::s_thunk);
}

// Vectors of pointers to a persistent class: each element by object_pointer.
template <class T>
void pgmio_pdb_pointer_vector(PDB_BASE_SEGMENT& base, void* p)
{
    // The records hand over the base segment, while the helpers need the concrete one. The cast
    // relies on the database segments of this library being of that one type.
    auto& seg = static_cast<PGMIO_PDB_SEGMENT&>(base);
    pgmio_pdb_sequence(seg, *static_cast<std::vector<T*>*>(p),
                       [](PGMIO_PDB_SEGMENT& s, T*& item) { s.object_pointer(item, &T::s_thunk); });
}

// Vectors of a persistent class by value: each element by its own serialiser.
template <class T>
void pgmio_pdb_value_vector(PGMIO_PDB_SEGMENT& seg, std::vector<T>& items)
{
    // The element stands on the left and the segment on the right, the reverse of a stream: this
    // calls the element's own serialiser, which opens its own object scope.
    pgmio_pdb_sequence(seg, items, [](PGMIO_PDB_SEGMENT& s, T& item) { item << s; });
}

// The same transfer in the shape a record's callback needs. It is used for vectors that are
// reached through a pointer, while vectors held directly in an object call pgmio_pdb_value_vector.
template <class T>
void pgmio_pdb_value_vector_element(PDB_BASE_SEGMENT& base, void* p)
{
    pgmio_pdb_value_vector(static_cast<PGMIO_PDB_SEGMENT&>(base), *static_cast<std::vector<T>*>(p));
}

// ---------------------------------------------------------------------------
// Member-type records, built before the class records
// ---------------------------------------------------------------------------

#define PGMIO_PDB_ELEMENT(T, name, serialise) \
    PDB_ELEMENT_THUNK<T> name(serialise, PGMIO_MODULE_TAG, __FILE__, __LINE__)

// Static objects of one source file are constructed in the order they are written, so this block
// has to stay above the class records for its order to hold. Each record names the same type
// twice, once for the record and once in the callback, and the two must agree because the callback
// casts from void*.
PGMIO_PDB_ELEMENT(std::uint8_t, s_u8_thunk, &pgmio_pdb_element<std::uint8_t>);
PGMIO_PDB_ELEMENT(std::uint16_t, s_u16_thunk, &pgmio_pdb_element<std::uint16_t>);
PGMIO_PDB_ELEMENT(std::int32_t, s_i32_thunk, &pgmio_pdb_element<std::int32_t>);
PGMIO_PDB_ELEMENT(std::uint32_t, s_u32_thunk, &pgmio_pdb_element<std::uint32_t>);
// Describes one slot of the instruction table that PGMIO_JTAG_CONSTANTS moves through a heap
// array.
PGMIO_PDB_ELEMENT(PGM_BIT_ARRAY*, s_bit_array_ptr_thunk, &pgmio_pdb_element<PGM_BIT_ARRAY*>);
// Used as the key record of the tag list map; strings held as plain members go straight to
// pgmio_pdb_string.
PGMIO_PDB_ELEMENT(std::string, s_string_thunk, &pgmio_pdb_element<std::string>);
// Used as the key record of the adapter mapping's maps, whose keys are device enumerations.
PGMIO_PDB_ELEMENT(DEV_DEVICE_ENUM, s_device_enum_thunk, &pgmio_pdb_element<DEV_DEVICE_ENUM>);
PGMIO_PDB_ELEMENT(std::vector<PGMIO_CFI_CONSTANTS*>, s_cfi_vector_thunk, &pgmio_pdb_pointer_vector<PGMIO_CFI_CONSTANTS>);
PGMIO_PDB_ELEMENT(std::vector<PGMIO_PCF_OPTIONS*>, s_options_vector_thunk, &pgmio_pdb_pointer_vector<PGMIO_PCF_OPTIONS>);
PGMIO_PDB_ELEMENT(std::vector<PGMIO_PIN_BIT_MASK*>, s_pin_mask_vector_thunk,
                  &pgmio_pdb_pointer_vector<PGMIO_PIN_BIT_MASK>);
PGMIO_PDB_ELEMENT(std::vector<PGMIO_W4_I_STAGE_ADDR*>, s_w4_i_vector_thunk,
                  &pgmio_pdb_pointer_vector<PGMIO_W4_I_STAGE_ADDR>);
PGMIO_PDB_ELEMENT(std::vector<PGMIO_SOC_IOCSR_INFO*>, s_soc_vector_thunk, &pgmio_pdb_pointer_vector<PGMIO_SOC_IOCSR_INFO>);
PGMIO_PDB_ELEMENT(std::vector<PGMIO_USERCODE_INFO*>, s_usercode_vector_thunk,
                  &pgmio_pdb_pointer_vector<PGMIO_USERCODE_INFO>);
PGMIO_PDB_ELEMENT(std::vector<PGMIO_BRANNOW_CONSTANTS*>, s_brannow_vector_thunk,
                  &pgmio_pdb_pointer_vector<PGMIO_BRANNOW_CONSTANTS>);
PGMIO_PDB_ELEMENT(std::vector<PGMIO_PCF_EXCEP*>, s_excep_vector_thunk, &pgmio_pdb_pointer_vector<PGMIO_PCF_EXCEP>);
PGMIO_PDB_ELEMENT(std::vector<PGMIO_PCF_FIELD*>, s_field_vector_thunk, &pgmio_pdb_pointer_vector<PGMIO_PCF_FIELD>);
PGMIO_PDB_ELEMENT(std::vector<PGMIO_PCF_FILE_INFO*>, s_file_info_vector_thunk,
                  &pgmio_pdb_pointer_vector<PGMIO_PCF_FILE_INFO>);
PGMIO_PDB_ELEMENT(std::vector<PGMIO_PCF_JEDEC*>, s_jedec_vector_thunk, &pgmio_pdb_pointer_vector<PGMIO_PCF_JEDEC>);
PGMIO_PDB_ELEMENT(std::vector<PGMIO_W4_II_STAGE*>, s_w4_ii_vector_thunk, &pgmio_pdb_pointer_vector<PGMIO_W4_II_STAGE>);
// This vector and the one for PGMIO_GIA_MASK hold their elements by value, so they use the
// callback that runs each element's serialiser in place, and their elements cannot be null.
PGMIO_PDB_ELEMENT(std::vector<PGMIO_CHANNEL_PIN_PAIR>, s_pin_pair_vector_thunk,
                  &pgmio_pdb_value_vector_element<PGMIO_CHANNEL_PIN_PAIR>);
PGMIO_PDB_ELEMENT(std::vector<PGMIO_GIA_MASK>, s_gia_vector_thunk, &pgmio_pdb_value_vector_element<PGMIO_GIA_MASK>);

// ---------------------------------------------------------------------------
// Checks of what was read
// ---------------------------------------------------------------------------

// A list whose length must equal its count member and whose elements must all be there.
template <class T>
bool pgmio_pdb_list_ok(const std::vector<T*>* list, std::size_t count)
{
    // A missing list counts as length 0. A count of 0 therefore accepts both a null and an empty
    // list, while a count of 3 with a null list fails.
    const std::size_t size = list != nullptr ? list->size() : 0;
    if (size != count)
        return false;
    if (list != nullptr)
        for (const T* item : *list)
            if (item == nullptr)
                return false;
    return true;
}

// For lists without a count member. Comparing the list with its own size makes the length test
// pass, so what remains is the search for null elements; a missing list is accepted.
template <class T>
bool pgmio_pdb_list_ok(const std::vector<T*>* list)
{
    return list == nullptr || pgmio_pdb_list_ok(list, list->size());
}

// Objects that one owner frees: each may be reached from one place only.
class PGMIO_PDB_OWNED
{
public:
    // Null is owned by nobody and may come up repeatedly. For other addresses the set's insert
    // reports whether the address was new: the first call with an address gives true, the second
    // gives false.
    bool add(const void* p) { return p == nullptr || m_seen.insert(p).second; }
    template <class T>
    bool add_list(const std::vector<T*>* list)
    {
        // The list object is freed by its owner just like its elements, so its own address is
        // checked too. Two owners pointing at one list are caught here before its elements are
        // looked at.
        if (!add(list))
            return false;
        if (list != nullptr)
            for (const T* item : *list)
                if (!add(item))
                    return false;
        return true;
    }

private:
    // The addresses met so far. One instance serves a whole entry, so sharing between two constant
    // sets is found as well as sharing within one.
    std::set<const void*> m_seen;
};

// Adds what one constant set frees to the addresses already seen, and stops at the first repeat.
// The caller passes the same collector for the sets of an entry.
bool pgmio_pdb_owned_once(PGMIO_PDB_OWNED& owned, const PGMIO_PCF_FILE_INFO& info)
{
    if (!owned.add_list(info.m_data_fields) || !owned.add_list(info.m_exception_list) ||
        !owned.add_list(info.m_jedec_list) || !owned.add_list(info.m_options_list) ||
        !owned.add_list(info.m_usercode_list) || !owned.add_list(info.m_brannow_constants) ||
        !owned.add_list(info.m_cfi_constants) || !owned.add_list(info.m_soc_iocsr_infos))
        return false;
    // The instruction table holds one pointer per instruction. Two instructions that lead to the
    // same pattern object count as sharing.
    if (info.m_jtag_constants != nullptr)
        for (const PGM_BIT_ARRAY* bits : info.m_jtag_constants->m_instr_set)
            if (!owned.add(bits))
                return false;
    // The mask list holds its elements by value, so just the address of the list itself can be
    // reached twice.
    if (info.m_device_constants != nullptr && !owned.add(info.m_device_constants->m_gia_mask_list))
        return false;
    if (info.m_redundancy_info != nullptr)
        for (const auto& entry : info.m_redundancy_info->m_w4_cram_map)
        {
            if (!owned.add_list(entry.second))
                return false;
            // Null stages are stepped over here, because this walk runs before pgmio_pdb_set_check
            // has refused them.
            if (entry.second != nullptr)
                for (const PGMIO_W4_II_STAGE* stage : *entry.second)
                    if (stage != nullptr && !owned.add_list(stage->m_first_stage_mux_list))
                        return false;
        }
    return true;
}
}  // namespace

// ---------------------------------------------------------------------------
// Checks of a whole entry
// ---------------------------------------------------------------------------

namespace
{
// Compares one constant set with its own count members and returns the text of the first condition
// that fails, or null. It reads the contents of the lists, so it belongs after the whole archive
// is in memory.
const char* pgmio_pdb_set_check(const PGMIO_PCF_FILE_INFO& info)
{
    if (!pgmio_pdb_list_ok(info.m_data_fields, info.m_n_fields))
        return "m_n_fields == m_data_fields->size()";
    if (!pgmio_pdb_list_ok(info.m_exception_list, info.m_n_exceptions))
        return "m_n_exceptions == m_exception_list->size()";
    if (!pgmio_pdb_list_ok(info.m_jedec_list, info.m_n_jedec_fields))
        return "m_n_jedec_fields == m_jedec_list->size()";
    if (!pgmio_pdb_list_ok(info.m_soc_iocsr_infos, info.m_n_soc_iocsr_segment_count))
        return "m_n_soc_iocsr_segment_count == m_soc_iocsr_infos->size()";
    // These four lists have no count member to compare with, so the test is for null records
    // alone.
    if (!pgmio_pdb_list_ok(info.m_options_list) || !pgmio_pdb_list_ok(info.m_usercode_list) ||
        !pgmio_pdb_list_ok(info.m_brannow_constants) || !pgmio_pdb_list_ok(info.m_cfi_constants))
        return "a record list holds a null record";
    if (info.m_redundancy_info != nullptr)
        for (const auto& entry : info.m_redundancy_info->m_w4_cram_map)
        {
            if (!pgmio_pdb_list_ok(entry.second))
                return "a redundancy list holds a null entry";
            // The stages may be dereferenced without a test of their own, because the check just
            // above has already refused a list with a null stage.
            if (entry.second != nullptr)
                for (const PGMIO_W4_II_STAGE* stage : *entry.second)
                    if (!pgmio_pdb_list_ok(stage->m_first_stage_mux_list))
                        return "a multiplexer list holds a null entry";
        }
    return nullptr;
}
}  // namespace

// Works in three steps: the list of sets must exist and hold no null, then nothing may be reached
// twice, then each set must agree with its counts. The steps depend on that order, since the later
// ones dereference what the first one tested.
const char* pgmio_pcf_entry_check(const PGMIO_PCF_ENTRY& entry, bool& can_free)
{
    // Set ahead of the first return, so that the caller finds a defined value on each path; the
    // shared-record branch below is the one place that clears it.
    can_free = true;
    const std::vector<PGMIO_PCF_FILE_INFO*>* sets = entry.m_file_info;
    // An entry without a constant set is refused even if it was read without error. This test also
    // makes the dereferences of the list and its elements below valid.
    if (sets == nullptr || sets->empty() || !pgmio_pdb_list_ok(sets))
        return "m_file_info holds no constant set";
    PGMIO_PDB_OWNED owned;
    // The sets themselves go in first, so one set listed twice is noticed. After the first repeat
    // the short circuit skips the remaining sets, as the verdict can no longer change.
    bool once = owned.add_list(sets);
    for (const PGMIO_PCF_FILE_INFO* info : *sets)
        once = once && pgmio_pdb_owned_once(owned, *info);
    // Settled before the contents are checked. If pgmio_pdb_set_check came first, its early return
    // would report can_free as true for an entry that also shares a record.
    if (!once)
    {
        can_free = false;
        return "a constant record is reached from two places";
    }
    for (const PGMIO_PCF_FILE_INFO* info : *sets)
        if (const char* bad = pgmio_pdb_set_check(*info))
            return bad;
    return nullptr;
}

// Gathers two separate verdicts in one walk: whether a list is reached twice, and whether
// something is missing. The first decides whether the entry may be destroyed, so it takes
// precedence in the result.
const char* pgmio_adapter_entry_check(const PGMIO_ADAPTER_ENTRY& entry, bool& can_free)
{
    can_free = true;
    // Mappings may be shared between identifiers; what a mapping frees may not.
    std::set<const PGMIO_ADAPTER_MAPPING*> mappings;
    // Collects the distinct mappings. When identifiers 5 and 9 lead to the same mapping it is
    // walked once; walking it per identifier would meet its lists a second time and report them as
    // shared.
    for (const auto& item : entry.m_adapter_map)
        if (item.second != nullptr)
            mappings.insert(item.second);
    PGMIO_PDB_OWNED owned;
    bool once = true;
    // An empty adapter map is accepted. A map that has identifiers but no mapping behind them is
    // not.
    bool complete = mappings.size() > 0 || entry.m_adapter_map.empty();
    for (const PGMIO_ADAPTER_MAPPING* mapping : mappings)
    {
        for (const auto& item : mapping->m_dev_channel_map)
        {
            complete = complete && item.second != nullptr;
            // The pair list holds its elements by value, so its address alone is tracked.
            once = once && owned.add(item.second);
        }
        // The four mask maps have one type and are visited through their addresses, which avoids
        // copying the maps into the loop's list.
        for (const auto* map : {&mapping->m_sdin_map, &mapping->m_rdin_map, &mapping->m_sco_map, &mapping->m_rdo_sdo_map})
            for (const auto& item : *map)
            {
                // pgmio_pdb_list_ok accepts a missing list, so the test for null is made
                // separately: a device listed in one of these maps must have its mask list.
                complete = complete && item.second != nullptr && pgmio_pdb_list_ok(item.second);
                once = once && owned.add_list(item.second);
            }
    }
    // Null mappings were left out of the set above, so the identifiers are gone through again to
    // find them.
    for (const auto& item : entry.m_adapter_map)
        complete = complete && item.second != nullptr;
    // Tested before completeness, so that an entry which both shares a list and lacks one still
    // clears can_free.
    if (!once)
    {
        can_free = false;
        return "an adapter mapping shares its lists";
    }
    return complete ? nullptr : "an adapter mapping or one of its lists is missing";
}

// ---------------------------------------------------------------------------
// A half-read archive: each object forgets the objects of the graph it points at (lists,
// records, patterns), which the archive releases on its own; its destructor then frees what it
// read into memory of its own (arrays, strings, maps).
// ---------------------------------------------------------------------------

void PGMIO_ADAPTER_ENTRY::pdb_unlink() noexcept
{
    // Just the values are cleared. The identifiers and the map's own nodes stay, and the map's
    // destructor frees them as usual.
    for (auto& entry : m_adapter_map)
        entry.second = nullptr;
}

// Covers the five maps whose values are lists on the heap. The lists held directly in the mapping
// need nothing here, since they are members and go with it.
void PGMIO_ADAPTER_MAPPING::pdb_unlink() noexcept
{
    for (auto& entry : m_dev_channel_map)
        entry.second = nullptr;
    for (MASK_MAP* map : {&m_sdin_map, &m_rdin_map, &m_sco_map, &m_rdo_sdo_map})
        for (auto& entry : *map)
            entry.second = nullptr;
}

void PGMIO_W4_II_STAGE::pdb_unlink() noexcept
{
    m_first_stage_mux_list = nullptr;
}

void PGMIO_ARM_REDUNDANCY::pdb_unlink() noexcept
{
    // The redundancy map's values are lists of stages; the stages drop their own lists through
    // their own pdb_unlink.
    for (auto& entry : m_w4_cram_map)
        entry.second = nullptr;
}

void PGMIO_JTAG_CONSTANTS::pdb_unlink() noexcept
{
    // The loop variable is a reference to the table's slot. Without it the loop would clear copies
    // and leave the table pointing at objects that the archive releases.
    for (PGM_BIT_ARRAY*& entry : m_instr_set)
        entry = nullptr;
}

void PGMIO_DEVICE_CONSTANTS::pdb_unlink() noexcept
{
    m_gia_mask_list = nullptr;
}

// Clears the members read through collection, subrecord and object pointers. The arrays read with
// dynamic_array, such as m_sid_values or m_sequence, are deliberately not in this list, because
// the destructor frees them. A new member that points to a persistent object needs a line here, or
// it would be released twice after a failed read.
void PGMIO_PCF_FILE_INFO::pdb_unlink() noexcept
{
    m_data_fields = nullptr;
    m_f2p_constants = nullptr;
    m_spare_row_constants = nullptr;
    m_jtag_constants = nullptr;
    m_device_constants = nullptr;
    m_exception_list = nullptr;
    m_jedec_list = nullptr;
    m_options_list = nullptr;
    m_usercode_list = nullptr;
    m_brannow_constants = nullptr;
    m_cfi_constants = nullptr;
    m_asc_info = nullptr;
    m_redundancy_info = nullptr;
    m_hlr_constants = nullptr;
    m_internal_flash_constant = nullptr;
    m_soc_iocsr_infos = nullptr;
    m_strict_preservation_info = nullptr;
}

// ---------------------------------------------------------------------------
// Class records, in alphabetical order of class name
// ---------------------------------------------------------------------------

#define PGMIO_PDB_RECORD(T, id) PDB_CLASS_THUNK<T> T::s_thunk(id, PGMIO_MODULE_TAG, __FILE__, __LINE__)

// Each line defines the static s_thunk that the class's serialiser opens its object with and that
// pointer members name as the class they lead to. The number is part of the record's identity:
// PGMIO_PCF_FILE_INFO below has one number per layout it can be read in.
PGMIO_PDB_RECORD(PGMIO_ADAPTER_ENTRY, 0x7568F1E3u);
PGMIO_PDB_RECORD(PGMIO_ADAPTER_MAPPING, 0xC678F7ECu);
PGMIO_PDB_RECORD(PGMIO_ARM_REDUNDANCY, 0x446D92AFu);
PGMIO_PDB_RECORD(PGMIO_ASC_INFO, 0xDAE0874Du);
PGMIO_PDB_RECORD(PGMIO_BRANNOW_CONSTANTS, 0x6F66AAAAu);
PGMIO_PDB_RECORD(PGMIO_CFI_CONSTANTS, 0x437DC604u);
PGMIO_PDB_RECORD(PGMIO_CHANNEL_PIN_PAIR, 0x87E399A4u);
PGMIO_PDB_RECORD(PGMIO_DEVICE_CONSTANTS, 0x673B68A8u);
PGMIO_PDB_RECORD(PGMIO_DIE_PKG_PAIR, 0x516E6DA0u);
PGMIO_PDB_RECORD(PGMIO_ERAM_LOCATIONS, 0xE8A2DD19u);
PGMIO_PDB_RECORD(PGMIO_F2P_CONSTANTS, 0x4BB6032Cu);
PGMIO_PDB_RECORD(PGMIO_GIA_MASK, 0x5E6F26FDu);
PGMIO_PDB_RECORD(PGMIO_HOLLERD_CONSTANTS, 0xC9ADC938u);
PGMIO_PDB_RECORD(PGMIO_INTERNAL_FLASH_CONSTANTS, 0x03F03ADDu);
PGMIO_PDB_RECORD(PGMIO_JTAG_CONSTANTS, 0x7BA8880Eu);
PGMIO_PDB_RECORD(PGMIO_PCF_ENTRY, 0xE0A593E4u);
PGMIO_PDB_RECORD(PGMIO_PCF_EXCEP, 0x1175F435u);
PGMIO_PDB_RECORD(PGMIO_PCF_FIELD, 0x0E7455D1u);
PGMIO_PDB_RECORD(PGMIO_PCF_FILE_INFO, 0x3C91A5E7u);
// A second record for the same class, tied to the current one by its address. An object stored
// under this number is read by pdb_read_without_meab_ram_columns, which runs the same list of
// members without the column table at its end. Objects are written under the current record.
PDB_OLDER_CLASS_THUNK<PGMIO_PCF_FILE_INFO> PGMIO_PCF_FILE_INFO::s_thunk_without_meab_ram_columns(
    &PGMIO_PCF_FILE_INFO::s_thunk, 0x872DE1F9u, &PGMIO_PCF_FILE_INFO::pdb_read_without_meab_ram_columns,
    PGMIO_MODULE_TAG, __FILE__, __LINE__);
PGMIO_PDB_RECORD(PGMIO_PCF_JEDEC, 0xD9E0B445u);
PGMIO_PDB_RECORD(PGMIO_PCF_OPTIONS, 0x6D61C5A2u);
PGMIO_PDB_RECORD(PGMIO_PCF_PARAMETERS, 0xE22CB6B1u);
PGMIO_PDB_RECORD(PGMIO_PIN_BIT_MASK, 0xE970C6BAu);
PGMIO_PDB_RECORD(PGMIO_PRESERVATION_INFO, 0x2DE6B920u);
PGMIO_PDB_RECORD(PGMIO_SENSITIVITY_BLOCK, 0xE329AB62u);
PGMIO_PDB_RECORD(PGMIO_SENSITIVITY_BLOCK_DEFINITION, 0x88A2BAEBu);
// The abstract base has a record of its own because its serialiser opens the object scope with it.
// It stands above the two subclass records, which take its address when they are constructed.
PDB_ABSTRACT_CLASS_THUNK<PGMIO_SENSITIVITY_DEFINITION> PGMIO_SENSITIVITY_DEFINITION::s_thunk(0x90F45BBDu,
                                                                                           PGMIO_MODULE_TAG, __FILE__,
                                                                                           __LINE__);
// The subclass records name the base's record first, which ties them to a pointer declared with
// the base class.
PDB_CLASS_THUNK<PGMIO_SENSITIVITY_DEFINITION_NPCF>
    PGMIO_SENSITIVITY_DEFINITION_NPCF::s_thunk(&PGMIO_SENSITIVITY_DEFINITION::s_thunk, 0x48F6ED53u, PGMIO_MODULE_TAG,
                                               __FILE__, __LINE__);
PDB_CLASS_THUNK<PGMIO_SENSITIVITY_DEFINITION_PCF>
    PGMIO_SENSITIVITY_DEFINITION_PCF::s_thunk(&PGMIO_SENSITIVITY_DEFINITION::s_thunk, 0x48F6ED53u, PGMIO_MODULE_TAG,
                                              __FILE__, __LINE__);
PGMIO_PDB_RECORD(PGMIO_SENSITIVITY_RECT, 0x05F8D6BEu);
PGMIO_PDB_RECORD(PGMIO_SENSITIVITY_SCHEME, 0x5064BE8Bu);
PGMIO_PDB_RECORD(PGMIO_SOC_IOCSR_INFO, 0x663311D3u);
PGMIO_PDB_RECORD(PGMIO_SPARE_ROW_CONSTANTS, 0x5F36FC6Cu);
PGMIO_PDB_RECORD(PGMIO_USERCODE_INFO, 0xC578B44Fu);
PGMIO_PDB_RECORD(PGMIO_W4_II_STAGE, 0x42FC0742u);
PGMIO_PDB_RECORD(PGMIO_W4_I_STAGE_ADDR, 0x65B4C35Du);
PGMIO_PDB_RECORD(PGM_BIT_ARRAY, 0x65E5EA68u);

// The record lookups, the object's address and serialize() of a plain class.
#define PGMIO_PDB_PLAIN_HOOKS(T)                                                   \
    void T::serialize(PDB_SEGMENT& seg) { *this << static_cast<PGMIO_PDB_SEGMENT&>(seg); } \
    const PDB_VIRTUAL_THUNK_INFO* T::pdb_thunk_info() const { return &s_thunk; }   \
    void* T::pdb_this_ptr() const { return const_cast<T*>(this); }                 \
    const PDB_STATIC_THUNK_INFO* T::operator<<(PDB_MAGIC) const { return &s_thunk; }

// The framework calls serialize(), which casts the segment and runs the class's own operator<<;
// the overload that takes PDB_MAGIC transfers nothing and merely returns the record. A new plain
// class needs a line here, one in the record list above and a serialiser below. The sensitivity
// definition and its two subclasses are absent because they get their hooks further down.
PGMIO_PDB_PLAIN_HOOKS(PGMIO_ADAPTER_ENTRY)
PGMIO_PDB_PLAIN_HOOKS(PGMIO_ADAPTER_MAPPING)
PGMIO_PDB_PLAIN_HOOKS(PGMIO_ARM_REDUNDANCY)
PGMIO_PDB_PLAIN_HOOKS(PGMIO_ASC_INFO)
PGMIO_PDB_PLAIN_HOOKS(PGMIO_BRANNOW_CONSTANTS)
PGMIO_PDB_PLAIN_HOOKS(PGMIO_CFI_CONSTANTS)
PGMIO_PDB_PLAIN_HOOKS(PGMIO_CHANNEL_PIN_PAIR)
PGMIO_PDB_PLAIN_HOOKS(PGMIO_DEVICE_CONSTANTS)
PGMIO_PDB_PLAIN_HOOKS(PGMIO_DIE_PKG_PAIR)
PGMIO_PDB_PLAIN_HOOKS(PGMIO_ERAM_LOCATIONS)
PGMIO_PDB_PLAIN_HOOKS(PGMIO_F2P_CONSTANTS)
PGMIO_PDB_PLAIN_HOOKS(PGMIO_GIA_MASK)
PGMIO_PDB_PLAIN_HOOKS(PGMIO_HOLLERD_CONSTANTS)
PGMIO_PDB_PLAIN_HOOKS(PGMIO_INTERNAL_FLASH_CONSTANTS)
PGMIO_PDB_PLAIN_HOOKS(PGMIO_JTAG_CONSTANTS)
PGMIO_PDB_PLAIN_HOOKS(PGMIO_PCF_ENTRY)
PGMIO_PDB_PLAIN_HOOKS(PGMIO_PCF_EXCEP)
PGMIO_PDB_PLAIN_HOOKS(PGMIO_PCF_FIELD)
PGMIO_PDB_PLAIN_HOOKS(PGMIO_PCF_FILE_INFO)
PGMIO_PDB_PLAIN_HOOKS(PGMIO_PCF_JEDEC)
PGMIO_PDB_PLAIN_HOOKS(PGMIO_PCF_OPTIONS)
PGMIO_PDB_PLAIN_HOOKS(PGMIO_PCF_PARAMETERS)
PGMIO_PDB_PLAIN_HOOKS(PGMIO_PIN_BIT_MASK)
PGMIO_PDB_PLAIN_HOOKS(PGMIO_PRESERVATION_INFO)
PGMIO_PDB_PLAIN_HOOKS(PGMIO_SENSITIVITY_BLOCK)
PGMIO_PDB_PLAIN_HOOKS(PGMIO_SENSITIVITY_BLOCK_DEFINITION)
PGMIO_PDB_PLAIN_HOOKS(PGMIO_SENSITIVITY_RECT)
PGMIO_PDB_PLAIN_HOOKS(PGMIO_SENSITIVITY_SCHEME)
PGMIO_PDB_PLAIN_HOOKS(PGMIO_SOC_IOCSR_INFO)
PGMIO_PDB_PLAIN_HOOKS(PGMIO_SPARE_ROW_CONSTANTS)
PGMIO_PDB_PLAIN_HOOKS(PGMIO_USERCODE_INFO)
PGMIO_PDB_PLAIN_HOOKS(PGMIO_W4_II_STAGE)
PGMIO_PDB_PLAIN_HOOKS(PGMIO_W4_I_STAGE_ADDR)
PGMIO_PDB_PLAIN_HOOKS(PGM_BIT_ARRAY)

// ---------------------------------------------------------------------------
// Serialisers: the constant database
// ---------------------------------------------------------------------------

void PGMIO_PCF_ENTRY::operator<<(PGMIO_PDB_SEGMENT& seg)
{
    const PGMIO_PDB_SCOPE scope = pgmio_pdb_begin(seg, &s_thunk, this);
    PGMIO_PDB_ITEM("m_file_info");
    // The entry consists of this one pointer. What it leads to is complete only after the rest of
    // the archive was read, which is why an absent or empty list is not refused here but in
    // pgmio_pcf_entry_check.
    seg.collection_pointer(m_file_info, &s_file_info_vector_thunk);
    pgmio_pdb_end(seg, scope);
}

void PGMIO_PCF_FILE_INFO::operator<<(PGMIO_PDB_SEGMENT& seg)
{
    // The current layout, in either direction: the object is opened under the current record and
    // ends with the column table.
    pdb_items(seg, &s_thunk, true);
}

// The callback of the older record. It opens the object under that record and leaves out the
// column table, so both layouts share one list of members and cannot drift apart.
void PGMIO_PCF_FILE_INFO::pdb_read_without_meab_ram_columns(PDB_BASE_SEGMENT& seg, void* p)
{
    static_cast<PGMIO_PCF_FILE_INFO*>(p)->pdb_items(static_cast<PGMIO_PDB_SEGMENT&>(seg),
                                                    &s_thunk_without_meab_ram_columns, false);
}

// The one list of members behind both layouts. The counts pass first, because the arrays further
// down are sized from them. While reading, the arrays are compared with their counts at the end,
// while the lists have to wait for pgmio_pdb_set_check.
void PGMIO_PCF_FILE_INFO::pdb_items(PGMIO_PDB_SEGMENT& seg, const PDB_THUNK_INFO* record, bool meab_ram_columns)
{
    const PGMIO_PDB_SCOPE scope = pgmio_pdb_begin(seg, record, this);
    PGMIO_PDB_ITEM("m_n_fields");
    seg.value_u16(m_n_fields);
    PGMIO_PDB_ITEM("m_n_sid_values");
    seg.value_u16(m_n_sid_values);
    PGMIO_PDB_ITEM("m_n_exceptions");
    seg.value_u16(m_n_exceptions);
    PGMIO_PDB_ITEM("m_n_jedec_fields");
    seg.value_u16(m_n_jedec_fields);
    PGMIO_PDB_ITEM("m_sid_length");
    seg.value_u16(m_sid_length);
    PGMIO_PDB_ITEM("m_sequence_length");
    seg.value_u16(m_sequence_length);
    PGMIO_PDB_ITEM("m_flags");
    seg.value_u16(m_flags);
    PGMIO_PDB_ITEM("m_data_fields");
    seg.collection_pointer(m_data_fields, &s_field_vector_thunk);
    PGMIO_PDB_ITEM("m_sid_values");
    // The values lie in one flat array, m_sid_length words per value: 3 values of 2 words make 6
    // entries. The factors are widened to 64 bits first, because 65535 times 65535 does not fit
    // the int that 16-bit operands are promoted to.
    pgmio_pdb_computed_array(seg, m_sid_values, &s_u16_thunk, std::uint64_t(m_n_sid_values) * m_sid_length);
    PGMIO_PDB_ITEM("m_parameters");
    seg.count_u16(m_n_sid_values);
    seg.dynamic_array(m_parameters, &PGMIO_PCF_PARAMETERS::s_thunk, m_n_sid_values, false);
    PGMIO_PDB_ITEM("m_f2p_constants");
    seg.subrecord_pointer(m_f2p_constants, &PGMIO_F2P_CONSTANTS::s_thunk);
    PGMIO_PDB_ITEM("m_spare_row_constants");
    seg.subrecord_pointer(m_spare_row_constants, &PGMIO_SPARE_ROW_CONSTANTS::s_thunk);
    PGMIO_PDB_ITEM("m_jtag_constants");
    seg.subrecord_pointer(m_jtag_constants, &PGMIO_JTAG_CONSTANTS::s_thunk);
    PGMIO_PDB_ITEM("m_device_constants");
    seg.subrecord_pointer(m_device_constants, &PGMIO_DEVICE_CONSTANTS::s_thunk);
    PGMIO_PDB_ITEM("m_exception_list");
    seg.collection_pointer(m_exception_list, &s_excep_vector_thunk);
    PGMIO_PDB_ITEM("m_jedec_list");
    seg.collection_pointer(m_jedec_list, &s_jedec_vector_thunk);
    PGMIO_PDB_ITEM("m_sequence");
    // The count passes through the member itself, so after a read m_sequence_length is the count
    // the array was actually read with.
    seg.count_u16(m_sequence_length);
    seg.dynamic_array(m_sequence, &s_u16_thunk, m_sequence_length, false);
    PGMIO_PDB_ITEM("m_options_list");
    seg.collection_pointer(m_options_list, &s_options_vector_thunk);
    PGMIO_PDB_ITEM("m_data_position_table_size");
    seg.value_u32(m_data_position_table_size);
    PGMIO_PDB_ITEM("m_size_of_shift_register");
    seg.value_u32(m_size_of_shift_register);
    PGMIO_PDB_ITEM("m_data_position_table");
    // The table is square, so a size of 12 means 144 entries. The size is signed and has to be
    // tested first, as a negative one would turn into a huge unsigned number. The product of two
    // 32-bit sizes fits 64 bits, and pgmio_pdb_computed_array refuses it from 65536 by 65536 on.
    if (m_data_position_table_size < 0)
        pgmio_pdb_damaged("m_data_position_table_size >= 0");
    else
        pgmio_pdb_computed_array(seg, m_data_position_table, &s_i32_thunk,
                                 std::uint64_t(m_data_position_table_size) * std::uint64_t(m_data_position_table_size));
    PGMIO_PDB_ITEM("m_pgmio_ptag_list_map");
    // Maps a string to a deque of 16-bit tags. The value transfer is a sequence of its own, with
    // its own count and collection scope inside the map's.
    pgmio_pdb_map(seg, m_pgmio_ptag_list_map, &s_string_thunk, &pgmio_pdb_string,
                  [](PGMIO_PDB_SEGMENT& s, std::deque<std::uint16_t>& tags) { pgmio_pdb_sequence(s, tags, &pgmio_pdb_u16); });
    PGMIO_PDB_ITEM("m_prog_mode_mask");
    seg.value_u32(m_prog_mode_mask);
    PGMIO_PDB_ITEM("m_virtual_prog_mode_mask");
    seg.value_u32(m_virtual_prog_mode_mask);
    PGMIO_PDB_ITEM("m_1532_compliant");
    pgmio_pdb_bool(seg, m_1532_compliant);
    PGMIO_PDB_ITEM("m_enable_f2p");
    pgmio_pdb_bool(seg, m_enable_f2p);
    PGMIO_PDB_ITEM("m_cmp_supported");
    pgmio_pdb_bool(seg, m_cmp_supported);
    PGMIO_PDB_ITEM("m_usercode_list");
    seg.collection_pointer(m_usercode_list, &s_usercode_vector_thunk);
    PGMIO_PDB_ITEM("m_brannow_constants");
    seg.collection_pointer(m_brannow_constants, &s_brannow_vector_thunk);
    PGMIO_PDB_ITEM("m_cfi_constants");
    seg.collection_pointer(m_cfi_constants, &s_cfi_vector_thunk);
    PGMIO_PDB_ITEM("m_eram_locations");
    seg.count_u16(m_n_eram_locations);
    // The number of locations is stored twice, as the array's count and, after the array, as a
    // member of its own. The second pass overwrites the member, so the array's count is kept here
    // for the comparison at the end.
    const std::uint16_t n_eram = m_n_eram_locations;
    seg.dynamic_array(m_eram_locations, &PGMIO_ERAM_LOCATIONS::s_thunk, m_n_eram_locations, false);
    PGMIO_PDB_ITEM("m_n_eram_locations");
    seg.value_u16(m_n_eram_locations);
    PGMIO_PDB_ITEM("m_n_option_bits");
    seg.value_u32(m_n_option_bits);
    PGMIO_PDB_ITEM("m_jtag_idcode");
    seg.value_u32(m_jtag_idcode);
    PGMIO_PDB_ITEM("m_jtag_idmask");
    seg.value_u32(m_jtag_idmask);
    PGMIO_PDB_ITEM("m_asc_info");
    seg.subrecord_pointer(m_asc_info, &PGMIO_ASC_INFO::s_thunk);
    PGMIO_PDB_ITEM("m_redundancy_info");
    seg.subrecord_pointer(m_redundancy_info, &PGMIO_ARM_REDUNDANCY::s_thunk);
    PGMIO_PDB_ITEM("m_hlr_constants");
    seg.subrecord_pointer(m_hlr_constants, &PGMIO_HOLLERD_CONSTANTS::s_thunk);
    PGMIO_PDB_ITEM("m_internal_flash_constant");
    seg.subrecord_pointer(m_internal_flash_constant, &PGMIO_INTERNAL_FLASH_CONSTANTS::s_thunk);
    PGMIO_PDB_ITEM("m_n_lutram_map");
    seg.value_u16(m_n_lutram_map);
    PGMIO_PDB_ITEM("m_lutram_map_offset");
    // Here the member passes before the array. The array's count comes last and stays in the
    // member, so the two agree after a read.
    seg.count_u16(m_n_lutram_map);
    seg.dynamic_array(m_lutram_map_offset, &s_i32_thunk, m_n_lutram_map, false);
    PGMIO_PDB_ITEM("m_n_soc_iocsr_segment_count");
    seg.value_u16(m_n_soc_iocsr_segment_count);
    PGMIO_PDB_ITEM("m_soc_iocsr_infos");
    seg.collection_pointer(m_soc_iocsr_infos, &s_soc_vector_thunk);
    PGMIO_PDB_ITEM("m_strict_preservation_info");
    seg.object_pointer(m_strict_preservation_info, &PGMIO_PRESERVATION_INFO::s_thunk);
    if (meab_ram_columns)
    {
        // Count, then 14 values per column entry.
        PGMIO_PDB_ITEM("meab_ram_column_info");
        // The member has 16 bits but the stored count has 32. Going through a wider local lets an
        // excess be seen: 65537 narrowed at once would look like 1.
        std::uint32_t n_columns = m_n_meab_ram_column_info;
        seg.count_u32(n_columns);
        if (n_columns > 0xFFFFu)
            pgmio_pdb_damaged("m_n_meab_ram_column_info <= 0xFFFF");
        seg.begin_collection();
        if (seg.m_is_reading)
        {
            // A previous table is released first, then the new one is made with its values set to
            // zero. No columns means a null table and a count of 0. The count is stored together
            // with the allocation, so the pair describes the same table.
            delete[] meab_ram_column_info;
            meab_ram_column_info = n_columns != 0 ? new PGMIO_MEAB_RAM_COLUMN_INFO[n_columns]() : nullptr;
            m_n_meab_ram_column_info = static_cast<std::uint16_t>(n_columns);
        }
        // Each column is a fixed run of 14 values. pgmio_pdb_fixed puts the offset and index back
        // after each run, so the columns do not affect one another.
        for (std::uint32_t i = 0; i < n_columns; ++i)
            pgmio_pdb_fixed(seg, meab_ram_column_info[i], 14);
        seg.end_collection();
    }

    if (seg.m_is_reading)
    {
        // Count members against the arrays read with them (lists are checked once the whole
        // archive is read: their objects are filled after this one).
        const char* bad = nullptr;
        // A count that is not zero needs its array, or code that loops up to the count would go
        // through a null pointer. A count of 0 accepts a null array. The chain keeps the first
        // mismatch, and the archive is refused once, below.
        if (m_n_sid_values != 0 && m_parameters == nullptr)
            bad = "m_parameters != NULL";
        else if (std::uint32_t(m_n_sid_values) * m_sid_length != 0 && m_sid_values == nullptr)
            bad = "m_sid_values != NULL";
        else if (m_sequence_length != 0 && m_sequence == nullptr)
            bad = "m_sequence != NULL";
        else if (m_data_position_table_size != 0 && m_data_position_table == nullptr)
            bad = "m_data_position_table != NULL";
        else if (m_n_eram_locations != n_eram || (n_eram != 0 && m_eram_locations == nullptr))
            bad = "m_n_eram_locations matches m_eram_locations";
        else if (m_n_lutram_map != 0 && m_lutram_map_offset == nullptr)
            bad = "m_lutram_map_offset != NULL";
        if (bad != nullptr)
            pgmio_pdb_damaged(bad);
    }
    pgmio_pdb_end(seg, scope);
}

// The member's name is also turned into the item's name, so the two cannot differ. It expands to
// two statements, so it must not be the sole body of an if without braces.
#define PGMIO_PDB_PARAM(name) \
    PGMIO_PDB_ITEM(#name);    \
    seg.value_u16(name)

void PGMIO_PCF_PARAMETERS::operator<<(PGMIO_PDB_SEGMENT& seg)
{
    const PGMIO_PDB_SCOPE scope = pgmio_pdb_begin(seg, &s_thunk, this);
    // The one 32-bit value of this record, written out by hand because PGMIO_PDB_PARAM transfers
    // 16 bits.
    PGMIO_PDB_ITEM("flags");
    seg.value_u32(flags);
    // From here to the end the items are 16-bit values. Their order in these lines is the order in
    // which they pass through the segment, so a new one must not be slipped in between under the
    // same record number.
    PGMIO_PDB_PARAM(vcc); PGMIO_PDB_PARAM(vpd); PGMIO_PDB_PARAM(vpg);
    PGMIO_PDB_PARAM(vcc_siid); PGMIO_PDB_PARAM(vmarg_siid); PGMIO_PDB_PARAM(vpd_siid); PGMIO_PDB_PARAM(vpg_siid);
    PGMIO_PDB_PARAM(vcc_examine); PGMIO_PDB_PARAM(vmarg_examine); PGMIO_PDB_PARAM(vpd_examine);
    PGMIO_PDB_PARAM(vpg_examine);
    PGMIO_PDB_PARAM(vcc_low_verify); PGMIO_PDB_PARAM(vmarg_low_verify); PGMIO_PDB_PARAM(vmarg_low_verify2);
    PGMIO_PDB_PARAM(vpd_low_verify); PGMIO_PDB_PARAM(vpg_low_verify);
    PGMIO_PDB_PARAM(vcc_high_verify); PGMIO_PDB_PARAM(vmarg_high_verify); PGMIO_PDB_PARAM(vmarg_high_verify2);
    PGMIO_PDB_PARAM(vpd_high_verify); PGMIO_PDB_PARAM(vpg_high_verify);
    PGMIO_PDB_PARAM(vcc_blank_check); PGMIO_PDB_PARAM(vmarg_blank_check); PGMIO_PDB_PARAM(vmarg_blank_check2);
    PGMIO_PDB_PARAM(vpd_blank_check); PGMIO_PDB_PARAM(vpg_blank_check);
    PGMIO_PDB_PARAM(vcc_prog1_aim); PGMIO_PDB_PARAM(vmarg_prog1_aim); PGMIO_PDB_PARAM(vpd_prog1_aim);
    PGMIO_PDB_PARAM(vpg_prog1_aim);
    PGMIO_PDB_PARAM(vcc_prog1_challenge); PGMIO_PDB_PARAM(vmarg_prog1_challenge);
    PGMIO_PDB_PARAM(vpd_prog1_challenge); PGMIO_PDB_PARAM(vpg_prog1_challenge);
    PGMIO_PDB_PARAM(vcc_prog2_aim); PGMIO_PDB_PARAM(vmarg_prog2_aim); PGMIO_PDB_PARAM(vpd_prog2_aim);
    PGMIO_PDB_PARAM(vpg_prog2_aim);
    PGMIO_PDB_PARAM(vcc_prog2_challenge); PGMIO_PDB_PARAM(vmarg_prog2_challenge);
    PGMIO_PDB_PARAM(vpd_prog2_challenge); PGMIO_PDB_PARAM(vpg_prog2_challenge);
    PGMIO_PDB_PARAM(vcc_prog3_aim); PGMIO_PDB_PARAM(vmarg_prog3_aim); PGMIO_PDB_PARAM(vpd_prog3_aim);
    PGMIO_PDB_PARAM(vpg_prog3_aim);
    PGMIO_PDB_PARAM(vcc_prog3_challenge); PGMIO_PDB_PARAM(vmarg_prog3_challenge);
    PGMIO_PDB_PARAM(vpd_prog3_challenge); PGMIO_PDB_PARAM(vpg_prog3_challenge);
    PGMIO_PDB_PARAM(vcc_reprog_aim); PGMIO_PDB_PARAM(vmarg_reprog_aim); PGMIO_PDB_PARAM(vpd_reprog_aim);
    PGMIO_PDB_PARAM(vpg_reprog_aim);
    PGMIO_PDB_PARAM(vcc_reprog_challenge); PGMIO_PDB_PARAM(vmarg_reprog_challenge);
    PGMIO_PDB_PARAM(vpd_reprog_challenge); PGMIO_PDB_PARAM(vpg_reprog_challenge);
    PGMIO_PDB_PARAM(vcc_last_chance); PGMIO_PDB_PARAM(vmarg_last_chance); PGMIO_PDB_PARAM(vpd_last_chance);
    PGMIO_PDB_PARAM(vpg_last_chance);
    PGMIO_PDB_PARAM(vcc_final_verify); PGMIO_PDB_PARAM(vmarg_final_verify); PGMIO_PDB_PARAM(vmarg_final_verify2);
    PGMIO_PDB_PARAM(vpd_final_verify); PGMIO_PDB_PARAM(vpg_final_verify);
    PGMIO_PDB_PARAM(prog1_pulse_length); PGMIO_PDB_PARAM(prog1_min_pulses); PGMIO_PDB_PARAM(prog1_max_pulses);
    PGMIO_PDB_PARAM(prog1_abort_on_fail); PGMIO_PDB_PARAM(prog1_overpulse_add);
    PGMIO_PDB_PARAM(prog1_overpulse_mult); PGMIO_PDB_PARAM(prog1_overpulse_fail);
    PGMIO_PDB_PARAM(prog2_pulse_length); PGMIO_PDB_PARAM(prog2_min_pulses); PGMIO_PDB_PARAM(prog2_max_pulses);
    PGMIO_PDB_PARAM(prog2_abort_on_fail); PGMIO_PDB_PARAM(prog2_overpulse_add);
    PGMIO_PDB_PARAM(prog2_overpulse_mult); PGMIO_PDB_PARAM(prog2_overpulse_fail);
    PGMIO_PDB_PARAM(prog3_pulse_length); PGMIO_PDB_PARAM(prog3_min_pulses); PGMIO_PDB_PARAM(prog3_max_pulses);
    PGMIO_PDB_PARAM(prog3_abort_on_fail); PGMIO_PDB_PARAM(prog3_overpulse_add);
    PGMIO_PDB_PARAM(prog3_overpulse_mult); PGMIO_PDB_PARAM(prog3_overpulse_fail);
    PGMIO_PDB_PARAM(reprog_pulse_length); PGMIO_PDB_PARAM(reprog_min_pulses); PGMIO_PDB_PARAM(reprog_max_pulses);
    PGMIO_PDB_PARAM(reprog_abort_on_fail); PGMIO_PDB_PARAM(reprog_overpulse_add);
    PGMIO_PDB_PARAM(reprog_overpulse_mult); PGMIO_PDB_PARAM(reprog_overpulse_fail);
    PGMIO_PDB_PARAM(prog_passes); PGMIO_PDB_PARAM(max_remedial_passes);
    PGMIO_PDB_PARAM(security_pulse_length); PGMIO_PDB_PARAM(security_pulse_count); PGMIO_PDB_PARAM(security_type);
    PGMIO_PDB_PARAM(vhh_walk_min); PGMIO_PDB_PARAM(vhh_walk_max); PGMIO_PDB_PARAM(walkout_delay);
    PGMIO_PDB_PARAM(lp3_ok); PGMIO_PDB_PARAM(turbo_detect); PGMIO_PDB_PARAM(margin_mode_type);
    PGMIO_PDB_PARAM(jedec_table); PGMIO_PDB_PARAM(exception_table); PGMIO_PDB_PARAM(device_technology);
    PGMIO_PDB_PARAM(bulk_prog_pulse_length); PGMIO_PDB_PARAM(bulk_prog_max_pulses);
    PGMIO_PDB_PARAM(bulk_prog_abort_on_fail);
    PGMIO_PDB_PARAM(bulk_erase_pulse_length); PGMIO_PDB_PARAM(bulk_erase_max_pulses);
    PGMIO_PDB_PARAM(bulk_erase_abort_on_fail);
    pgmio_pdb_end(seg, scope);
}

// Made of plain numbers alone: nothing is allocated, so a read needs no checks here. Whether the
// number of fields is right is checked against m_n_fields once the whole archive is there.
void PGMIO_PCF_FIELD::operator<<(PGMIO_PDB_SEGMENT& seg)
{
    const PGMIO_PDB_SCOPE scope = pgmio_pdb_begin(seg, &s_thunk, this);
    PGMIO_PDB_ITEM("m_start_col");
    seg.value_u16(m_start_col);
    PGMIO_PDB_ITEM("m_start_row");
    seg.value_u16(m_start_row);
    PGMIO_PDB_ITEM("m_n_cols");
    seg.value_u16(m_n_cols);
    PGMIO_PDB_ITEM("m_n_rows");
    seg.value_u16(m_n_rows);
    PGMIO_PDB_ITEM("m_mask");
    seg.value_u32(m_mask);
    PGMIO_PDB_ITEM("m_flags");
    seg.value_u16(m_flags);
    PGMIO_PDB_ITEM("m_start_offset");
    seg.value_u32(m_start_offset);
    pgmio_pdb_end(seg, scope);
}

void PGMIO_PCF_EXCEP::operator<<(PGMIO_PDB_SEGMENT& seg)
{
    const PGMIO_PDB_SCOPE scope = pgmio_pdb_begin(seg, &s_thunk, this);
    PGMIO_PDB_ITEM("m_col");
    seg.value_u16(m_col);
    PGMIO_PDB_ITEM("m_row");
    seg.value_u16(m_row);
    PGMIO_PDB_ITEM("m_mask");
    seg.value_u32(m_mask);
    PGMIO_PDB_ITEM("m_array_addr");
    seg.value_u32(m_array_addr);
    pgmio_pdb_end(seg, scope);
}

// Has the same position, size and mask items as PGMIO_PCF_FIELD under partly different names, but
// m_flags is 32 bits wide here and 16 bits there.
void PGMIO_PCF_JEDEC::operator<<(PGMIO_PDB_SEGMENT& seg)
{
    const PGMIO_PDB_SCOPE scope = pgmio_pdb_begin(seg, &s_thunk, this);
    PGMIO_PDB_ITEM("m_col");
    seg.value_u16(m_col);
    PGMIO_PDB_ITEM("m_row");
    seg.value_u16(m_row);
    PGMIO_PDB_ITEM("m_n_cols");
    seg.value_u16(m_n_cols);
    PGMIO_PDB_ITEM("m_n_rows");
    seg.value_u16(m_n_rows);
    PGMIO_PDB_ITEM("m_mask");
    seg.value_u32(m_mask);
    PGMIO_PDB_ITEM("m_flags");
    seg.value_u32(m_flags);
    pgmio_pdb_end(seg, scope);
}

void PGMIO_PCF_OPTIONS::operator<<(PGMIO_PDB_SEGMENT& seg)
{
    const PGMIO_PDB_SCOPE scope = pgmio_pdb_begin(seg, &s_thunk, this);
    PGMIO_PDB_ITEM("m_option");
    seg.count_u32(m_option);
    PGMIO_PDB_ITEM("m_addr");
    seg.value_u32(m_addr);
    PGMIO_PDB_ITEM("m_size");
    seg.value_u16(m_size);
    PGMIO_PDB_ITEM("m_default_data");
    // The stored array has (m_size + 7) / 8 bytes, whatever the option holds: an option whose
    // default is shorter is written padded with zero bytes.
    const std::uint64_t n_bytes = (std::uint64_t(m_size) + 7) / 8;
    // A buffer between the option and the segment. While writing it is a padded copy of the
    // default; while reading it receives the array the segment makes. It stays null when an option
    // without a default is written.
    std::uint8_t* bytes = nullptr;
    if (!seg.m_is_reading && m_default_data != nullptr)
    {
        // At least one byte is allocated, and the buffer starts as zeros, which is the padding.
        // With m_size 12 the buffer has (12 + 7) / 8 = 2 bytes; a default of 5 bits fills the
        // first byte and the second stays 0.
        bytes = new std::uint8_t[n_bytes > 0 ? n_bytes : 1]();
        // The smaller of the two lengths bounds the copy on both sides: a short default is not
        // read past its end, and a long one is cut to the stored size.
        std::memcpy(bytes, m_default_data,
                    std::min<std::uint64_t>(n_bytes, (std::uint64_t(m_n_default_data_bits) + 7) / 8));
    }
    pgmio_pdb_computed_array(seg, bytes, &s_u8_thunk, n_bytes);
    // Decides who owns the buffer: after a read the option keeps it, after a write it was a
    // temporary copy and is freed.
    if (seg.m_is_reading)
        m_default_data = bytes;
    else
        delete[] bytes;
    PGMIO_PDB_ITEM("m_n_default_data_bits");
    seg.value_u32(m_n_default_data_bits);
    // The number of bits arrives after the bytes, so it can be tested only here. With m_size 12
    // there are 2 bytes: 16 default bits fit, while 17 would need a third byte and the archive is
    // refused.
    if (seg.m_is_reading && m_default_data != nullptr && (std::uint64_t(m_n_default_data_bits) + 7) / 8 > n_bytes)
        pgmio_pdb_damaged("m_n_default_data_bits fits m_default_data");
    PGMIO_PDB_ITEM("m_mask");
    seg.value_u8(m_mask);
    PGMIO_PDB_ITEM("m_position");
    seg.value_u16(m_position);
    PGMIO_PDB_ITEM("m_polarity");
    pgmio_pdb_bool(seg, m_polarity);
    pgmio_pdb_end(seg, scope);
}

void PGMIO_F2P_CONSTANTS::operator<<(PGMIO_PDB_SEGMENT& seg)
{
    const PGMIO_PDB_SCOPE scope = pgmio_pdb_begin(seg, &s_thunk, this);
    if (seg.m_is_reading)
    {
        // A record read back replaces the arrays its default constructor made.
        delete[] m_parallel_padding_bits;
        delete[] m_dorlin_cff_bits;
        // Cleared right after the arrays are freed, so that an exception in one of the items below
        // leaves null pointers in the record and not freed ones.
        m_parallel_padding_bits = nullptr;
        m_dorlin_cff_bits = nullptr;
    }
    PGMIO_PDB_ITEM("m_frame_bits");
    seg.value_u32(m_frame_bits);
    PGMIO_PDB_ITEM("m_device_id");
    seg.value_u32(m_device_id);
    PGMIO_PDB_ITEM("m_embedded_device_id");
    seg.value_u32(m_embedded_device_id);
    PGMIO_PDB_ITEM("m_parallel_padding_bits");
    seg.count_u32(m_cb_data_width);
    // The width is stored three times: as the count of each lane array and, further down, as a
    // member. Each pass overwrites m_cb_data_width while reading, so both array counts are kept
    // and compared with the final value.
    const std::uint32_t padding_width = m_cb_data_width;
    seg.dynamic_array(m_parallel_padding_bits, &s_u32_thunk, m_cb_data_width, false);
    PGMIO_PDB_ITEM("m_dorlin_cff_bits");
    seg.count_u32(m_cb_data_width);
    const std::uint32_t cff_width = m_cb_data_width;
    seg.dynamic_array(m_dorlin_cff_bits, &s_u32_thunk, m_cb_data_width, false);
    PGMIO_PDB_ITEM("m_parallel_frame_size");
    seg.value_u32(m_parallel_frame_size);
    PGMIO_PDB_ITEM("m_default_cfg_dev");
    // Sixteen one-byte characters at fixed length, without a count.
    pgmio_pdb_fixed(seg, m_default_cfg_dev, 16);
    PGMIO_PDB_ITEM("m_n_frames");
    seg.value_u32(m_n_frames);
    PGMIO_PDB_ITEM("m_cram_size");
    seg.value_u32(m_cram_size);
    PGMIO_PDB_ITEM("m_cb_data_width");
    seg.value_u32(m_cb_data_width);
    if (seg.m_is_reading)
    {
        // The characters come from the archive and need not end in a zero. Forcing the last one
        // bounds the text to 15 characters for code that reads it as a C string.
        m_default_cfg_dev[15] = '\0';
        // Both lane arrays have the bus width's entries.
        if (padding_width != m_cb_data_width || cff_width != m_cb_data_width ||
            (m_cb_data_width != 0 && (m_parallel_padding_bits == nullptr || m_dorlin_cff_bits == nullptr)))
            pgmio_pdb_damaged("the lane arrays hold m_cb_data_width entries");
    }
    pgmio_pdb_end(seg, scope);
}

void PGMIO_SPARE_ROW_CONSTANTS::operator<<(PGMIO_PDB_SEGMENT& seg)
{
    const PGMIO_PDB_SCOPE scope = pgmio_pdb_begin(seg, &s_thunk, this);
    PGMIO_PDB_ITEM("m_spare_rows");
    // A container with its own stored count, unlike the four fixed slots of PGMIO_ARM_REDUNDANCY.
    pgmio_pdb_sequence(seg, m_spare_rows, &pgmio_pdb_u16);
    PGMIO_PDB_ITEM("m_spare_row_size");
    seg.value_u16(m_spare_row_size);
    pgmio_pdb_end(seg, scope);
}

void PGMIO_JTAG_CONSTANTS::operator<<(PGMIO_PDB_SEGMENT& seg)
{
    const PGMIO_PDB_SCOPE scope = pgmio_pdb_begin(seg, &s_thunk, this);
    PGMIO_PDB_ITEM("m_jtag_user_code_bytes");
    seg.value_u32(m_jtag_user_code_bytes);
    PGMIO_PDB_ITEM("m_dr_length");
    seg.value_u32(m_dr_length);
    PGMIO_PDB_ITEM("m_condone_index");
    seg.value_u32(m_condone_index);
    PGMIO_PDB_ITEM("m_nstatus_index");
    seg.value_u32(m_nstatus_index);
    PGMIO_PDB_ITEM("m_instr_set");
    // The instruction table is a member array: it goes through a heap array of 67 pointers.
    PGM_BIT_ARRAY** table = nullptr;
    // The heap array is this call's own, also when a damaged pattern stops the read inside it.
    struct TABLE_RELEASE
    {
        // A reference to the pointer, not a copy of it: the table is still null when this object
        // is made, and what has to be freed is whatever the pointer holds when the call ends,
        // including an array made by the read.
        PGM_BIT_ARRAY**& table;
        // Frees the array of pointers alone. The patterns belong to m_instr_set and are left
        // alone.
        ~TABLE_RELEASE() { delete[] table; }
    } const release{table};
    if (!seg.m_is_reading)
    {
        table = new PGM_BIT_ARRAY*[PGMIO_JTAG_INSTR_COUNT];
        // Copies the pointers, not the patterns, so the table and the member lead to the same
        // objects while writing.
        std::memcpy(table, m_instr_set, sizeof(m_instr_set));
    }
    // The count is fixed by the member array. An archive with another number of instructions is
    // refused, which keeps the copy below within bounds.
    pgmio_pdb_computed_array(seg, table, &s_bit_array_ptr_thunk, PGMIO_JTAG_INSTR_COUNT);
    if (seg.m_is_reading)
    {
        // Each slot must lead to a pattern; the loop stops at the first null. This looks at the
        // pointers and not at the patterns' contents, which may be filled later.
        bool complete = table != nullptr;
        for (unsigned i = 0; complete && i < PGMIO_JTAG_INSTR_COUNT; ++i)
            complete = table[i] != nullptr;
        // The member is replaced as a whole or not at all: a table with a gap is not copied into
        // it.
        if (complete)
            std::memcpy(m_instr_set, table, sizeof(m_instr_set));
        if (!complete)
            pgmio_pdb_damaged("67 instruction patterns");
    }
    pgmio_pdb_end(seg, scope);
}

void PGMIO_DEVICE_CONSTANTS::operator<<(PGMIO_PDB_SEGMENT& seg)
{
    const PGMIO_PDB_SCOPE scope = pgmio_pdb_begin(seg, &s_thunk, this);
    PGMIO_PDB_ITEM("m_mode");
    seg.value_u32(m_mode);
    PGMIO_PDB_ITEM("m_jam_device_type");
    seg.value_u32(m_jam_device_type);
    PGMIO_PDB_ITEM("m_sram_configurable");
    pgmio_pdb_bool(seg, m_sram_configurable);
    PGMIO_PDB_ITEM("m_programmable");
    pgmio_pdb_bool(seg, m_programmable);
    PGMIO_PDB_ITEM("m_n_labs_in_device");
    seg.value_u32(m_n_labs_in_device);
    PGMIO_PDB_ITEM("m_n_rows_in_device");
    seg.value_u32(m_n_rows_in_device);
    PGMIO_PDB_ITEM("m_n_gia_bits");
    seg.value_u32(m_n_gia_bits);
    PGMIO_PDB_ITEM("m_n_adsr_bits");
    seg.value_u32(m_n_adsr_bits);
    PGMIO_PDB_ITEM("m_n_pdsr_bits");
    seg.value_u32(m_n_pdsr_bits);
    PGMIO_PDB_ITEM("m_n_mcsc_bits");
    seg.value_u32(m_n_mcsc_bits);
    PGMIO_PDB_ITEM("m_n_wlsr_bits");
    seg.value_u32(m_n_wlsr_bits);
    PGMIO_PDB_ITEM("m_n_msrwl_bits");
    seg.value_u32(m_n_msrwl_bits);
    PGMIO_PDB_ITEM("m_n_status_bits");
    seg.value_u32(m_n_status_bits);
    PGMIO_PDB_ITEM("m_n_ghdsr_bits");
    seg.value_u32(m_n_ghdsr_bits);
    PGMIO_PDB_ITEM("m_n_ghiodsr_bits");
    seg.value_u32(m_n_ghiodsr_bits);
    PGMIO_PDB_ITEM("m_gia_mask_list");
    // A pointer to a vector that holds its masks by value, which is why pgmio_pdb_owned_once
    // tracks the list's address and not its elements.
    seg.collection_pointer(m_gia_mask_list, &s_gia_vector_thunk);
    pgmio_pdb_end(seg, scope);
}

void PGMIO_GIA_MASK::operator<<(PGMIO_PDB_SEGMENT& seg)
{
    const PGMIO_PDB_SCOPE scope = pgmio_pdb_begin(seg, &s_thunk, this);
    PGMIO_PDB_ITEM("m_index");
    seg.value_u32(m_index);
    PGMIO_PDB_ITEM("m_gia_mask");
    seg.value_u32(m_gia_mask);
    pgmio_pdb_end(seg, scope);
}

void PGMIO_USERCODE_INFO::operator<<(PGMIO_PDB_SEGMENT& seg)
{
    const PGMIO_PDB_SCOPE scope = pgmio_pdb_begin(seg, &s_thunk, this);
    PGMIO_PDB_ITEM("m_bit_index");
    // The four members are single bytes, so this record needs no checks while reading.
    seg.value_u8(m_bit_index);
    PGMIO_PDB_ITEM("m_word_line");
    seg.value_u8(m_word_line);
    PGMIO_PDB_ITEM("m_gia");
    seg.value_u8(m_gia);
    PGMIO_PDB_ITEM("m_gia_offset");
    seg.value_u8(m_gia_offset);
    pgmio_pdb_end(seg, scope);
}

void PGMIO_BRANNOW_CONSTANTS::operator<<(PGMIO_PDB_SEGMENT& seg)
{
    const PGMIO_PDB_SCOPE scope = pgmio_pdb_begin(seg, &s_thunk, this);
    PGMIO_PDB_ITEM("m_option_bits_addr");
    seg.value_u32(m_option_bits_addr);
    PGMIO_PDB_ITEM("m_top_address");
    seg.value_u32(m_top_address);
    PGMIO_PDB_ITEM("m_n_blocks");
    seg.value_u16(m_n_blocks);
    PGMIO_PDB_ITEM("m_siid");
    seg.value_u16(m_siid);
    PGMIO_PDB_ITEM("m_block_address");
    // A negative number of blocks would become a huge unsigned count in the conversion below, so
    // it is sorted out first: from an archive it means damage, while writing it is an error of
    // this program.
    if (m_n_blocks < 0)
    {
        if (seg.m_is_reading)
            pgmio_pdb_damaged("m_n_blocks >= 0");
        else
            PGMIO_INTERNAL_ERROR("m_n_blocks >= 0");
    }
    else
    {
        pgmio_pdb_computed_array(seg, m_block_address, &s_u32_thunk, std::uint64_t(m_n_blocks));
        // A positive number of blocks needs its addresses; with 0 blocks a null array is fine.
        if (seg.m_is_reading && m_n_blocks > 0 && m_block_address == nullptr)
            pgmio_pdb_damaged("m_block_address != NULL");
    }
    pgmio_pdb_end(seg, scope);
}

void PGMIO_CFI_CONSTANTS::operator<<(PGMIO_PDB_SEGMENT& seg)
{
    const PGMIO_PDB_SCOPE scope = pgmio_pdb_begin(seg, &s_thunk, this);
    PGMIO_PDB_ITEM("m_siid");
    pgmio_pdb_fixed(seg, m_siid, 2);
    PGMIO_PDB_ITEM("m_device_name");
    // A text of fixed length, 64 characters without a count. After a read the last one is set to
    // zero, which leaves at most 63 characters and a terminated string whatever the archive held.
    pgmio_pdb_fixed(seg, m_device_name, 64);
    if (seg.m_is_reading)
        m_device_name[63] = '\0';
    PGMIO_PDB_ITEM("m_word_typ_pgm_time_us");
    seg.value_u32(m_word_typ_pgm_time_us);
    PGMIO_PDB_ITEM("m_word_max_pgm_time_us");
    seg.value_u32(m_word_max_pgm_time_us);
    PGMIO_PDB_ITEM("m_buff_typ_pgm_time_us");
    seg.value_u32(m_buff_typ_pgm_time_us);
    PGMIO_PDB_ITEM("m_buff_max_pgm_time_us");
    seg.value_u32(m_buff_max_pgm_time_us);
    PGMIO_PDB_ITEM("m_check_pgm_status");
    pgmio_pdb_bool(seg, m_check_pgm_status);
    PGMIO_PDB_ITEM("m_buffer_size_byte");
    seg.value_u32(m_buffer_size_byte);
    PGMIO_PDB_ITEM("m_top_boot_device");
    pgmio_pdb_bool(seg, m_top_boot_device);
    PGMIO_PDB_ITEM("m_nand_total_block");
    seg.value_u32(m_nand_total_block);
    PGMIO_PDB_ITEM("m_nand_total_page_per_block");
    seg.value_u32(m_nand_total_page_per_block);
    PGMIO_PDB_ITEM("m_nand_bus_width");
    seg.value_u32(m_nand_bus_width);
    PGMIO_PDB_ITEM("m_nand_single_page_size_spare");
    seg.value_u32(m_nand_single_page_size_spare);
    PGMIO_PDB_ITEM("m_nand_bad_block_info_location");
    seg.value_u32(m_nand_bad_block_info_location);
    PGMIO_PDB_ITEM("m_nand_numonyx_compatible_command_set");
    pgmio_pdb_bool(seg, m_nand_numonyx_compatible_command_set);
    PGMIO_PDB_ITEM("m_is_nand");
    pgmio_pdb_bool(seg, m_is_nand);
    pgmio_pdb_end(seg, scope);
}

void PGMIO_ERAM_LOCATIONS::operator<<(PGMIO_PDB_SEGMENT& seg)
{
    const PGMIO_PDB_SCOPE scope = pgmio_pdb_begin(seg, &s_thunk, this);
    PGMIO_PDB_ITEM("m_start_column");
    seg.value_u16(m_start_column);
    PGMIO_PDB_ITEM("m_start_row");
    seg.value_u16(m_start_row);
    PGMIO_PDB_ITEM("m_row_step");
    seg.value_u16(m_row_step);
    PGMIO_PDB_ITEM("m_n_row");
    seg.value_u16(m_n_row);
    PGMIO_PDB_ITEM("m_col_size");
    seg.value_u16(m_col_size);
    PGMIO_PDB_ITEM("m_eram_offset");
    seg.value_u16(m_eram_offset);
    PGMIO_PDB_ITEM("m_row_size");
    seg.value_u16(m_row_size);
    PGMIO_PDB_ITEM("m_add_cnt_rev_offset");
    seg.value_u16(m_add_cnt_rev_offset);
    PGMIO_PDB_ITEM("m_n_add_cnt_bits");
    seg.value_u16(m_n_add_cnt_bits);
    PGMIO_PDB_ITEM("m_n_col");
    seg.value_u16(m_n_col);
    PGMIO_PDB_ITEM("m_mem_type");
    // An enumeration, stored through count_u32 like the others; the positions around it are 16-bit
    // values.
    seg.count_u32(m_mem_type);
    PGMIO_PDB_ITEM("m_do_edcrc");
    pgmio_pdb_bool(seg, m_do_edcrc);
    pgmio_pdb_end(seg, scope);
}

void PGMIO_ASC_INFO::operator<<(PGMIO_PDB_SEGMENT& seg)
{
    const PGMIO_PDB_SCOPE scope = pgmio_pdb_begin(seg, &s_thunk, this);
    PGMIO_PDB_ITEM("m_asc_info");
    // A 32-bit value here, while the member of the same name in PGMIO_PCF_FILE_INFO is the pointer
    // that leads to this record.
    seg.value_u32(m_asc_info);
    PGMIO_PDB_ITEM("m_page_size");
    seg.value_u16(m_page_size);
    PGMIO_PDB_ITEM("m_sector_size");
    seg.value_u16(m_sector_size);
    PGMIO_PDB_ITEM("m_siid");
    seg.value_u8(m_siid);
    PGMIO_PDB_ITEM("m_protection");
    seg.value_u8(m_protection);
    pgmio_pdb_end(seg, scope);
}

void PGMIO_ARM_REDUNDANCY::operator<<(PGMIO_PDB_SEGMENT& seg)
{
    const PGMIO_PDB_SCOPE scope = pgmio_pdb_begin(seg, &s_thunk, this);
    PGMIO_PDB_ITEM("m_w4_cram_map");
    // Maps a 16-bit key to a pointer to a list of stages. The lists and stages are complete only
    // later, so null stages and shared lists are looked for in the checks of the whole entry.
    pgmio_pdb_map(seg, m_w4_cram_map, &s_u16_thunk, &pgmio_pdb_u16,
                  [](PGMIO_PDB_SEGMENT& s, std::vector<PGMIO_W4_II_STAGE*>*& stages) {
                      s.collection_pointer(stages, &s_w4_ii_vector_thunk);
                  });
    PGMIO_PDB_ITEM("m_spare_rows");
    // The four slots pass in full whatever m_n_spare_rows says; that number tells how many of them
    // count.
    pgmio_pdb_fixed(seg, m_spare_rows, 4);
    PGMIO_PDB_ITEM("m_n_spare_rows");
    seg.value_u8(m_n_spare_rows);
    // A larger number would send code that loops up to it past the four slots.
    if (seg.m_is_reading && m_n_spare_rows > 4)
        pgmio_pdb_damaged("n_spare_rows <= 4");
    pgmio_pdb_end(seg, scope);
}

void PGMIO_W4_II_STAGE::operator<<(PGMIO_PDB_SEGMENT& seg)
{
    const PGMIO_PDB_SCOPE scope = pgmio_pdb_begin(seg, &s_thunk, this);
    PGMIO_PDB_ITEM("m_y_cord");
    seg.value_u16(m_y_cord);
    PGMIO_PDB_ITEM("m_first_stage_mux_list");
    // The lower level of the redundancy data: each stage owns a list of first-stage addresses,
    // which its pdb_unlink drops and the entry check looks at for nulls and sharing.
    seg.collection_pointer(m_first_stage_mux_list, &s_w4_i_vector_thunk);
    pgmio_pdb_end(seg, scope);
}

void PGMIO_W4_I_STAGE_ADDR::operator<<(PGMIO_PDB_SEGMENT& seg)
{
    const PGMIO_PDB_SCOPE scope = pgmio_pdb_begin(seg, &s_thunk, this);
    PGMIO_PDB_ITEM("m_x_cord");
    seg.value_u16(m_x_cord);
    PGMIO_PDB_ITEM("m_y_cord");
    seg.value_u16(m_y_cord);
    PGMIO_PDB_ITEM("m_dist");
    seg.value_u8(m_dist);
    PGMIO_PDB_ITEM("m_dir_up");
    pgmio_pdb_bool(seg, m_dir_up);
    pgmio_pdb_end(seg, scope);
}

void PGMIO_HOLLERD_CONSTANTS::operator<<(PGMIO_PDB_SEGMENT& seg)
{
    const PGMIO_PDB_SCOPE scope = pgmio_pdb_begin(seg, &s_thunk, this);
    PGMIO_PDB_ITEM("m_n_cols");
    seg.value_u16(m_n_cols);
    PGMIO_PDB_ITEM("m_n_rows");
    seg.value_u16(m_n_rows);
    PGMIO_PDB_ITEM("m_n_long_cols");
    seg.value_u16(m_n_long_cols);
    PGMIO_PDB_ITEM("m_n_words_per_short_col");
    seg.value_u8(m_n_words_per_short_col);
    PGMIO_PDB_ITEM("m_n_words_per_long_col");
    seg.value_u8(m_n_words_per_long_col);
    PGMIO_PDB_ITEM("m_n_bits_per_shift");
    seg.value_u8(m_n_bits_per_shift);
    PGMIO_PDB_ITEM("m_n_error_verify_bits");
    seg.value_u8(m_n_error_verify_bits);
    PGMIO_PDB_ITEM("m_n_cff_bits");
    seg.value_u16(m_n_cff_bits);
    PGMIO_PDB_ITEM("m_total_unvm_size");
    seg.value_u32(m_total_unvm_size);
    PGMIO_PDB_ITEM("m_unvm_start_addr");
    seg.value_u32(m_unvm_start_addr);
    PGMIO_PDB_ITEM("m_cff_bit_index");
    seg.value_u8(m_cff_bit_index);
    PGMIO_PDB_ITEM("m_addr_reg_length");
    seg.value_u8(m_addr_reg_length);
    PGMIO_PDB_ITEM("m_program_done_index");
    seg.value_u8(m_program_done_index);
    PGMIO_PDB_ITEM("m_security_index");
    seg.value_u8(m_security_index);
    PGMIO_PDB_ITEM("m_test_security_index");
    seg.value_u8(m_test_security_index);
    PGMIO_PDB_ITEM("m_n_siid");
    seg.value_u8(m_n_siid);
    PGMIO_PDB_ITEM("m_n_siid_bits");
    seg.value_u16(m_n_siid_bits);
    PGMIO_PDB_ITEM("m_siid");
    // The silicon-ID bits pass as their (m_n_siid_bits + 7) / 8 bytes.
    const unsigned n_siid_bytes = (unsigned(m_n_siid_bits) + 7) / 8;
    // A byte buffer between the bit array and the segment, since the archive holds the bits
    // packed. With m_n_siid_bits 12 it has (12 + 7) / 8 = 2 bytes.
    std::uint8_t* siid_bytes = nullptr;
    if (!seg.m_is_reading && m_siid != nullptr)
    {
        // Starts as zeros, so just the set bits need to be written below, and missing bits are
        // stored as 0.
        siid_bytes = new std::uint8_t[n_siid_bytes > 0 ? n_siid_bytes : 1]();
        // The bit array and the count may differ in length. The smaller one bounds the loop, so
        // neither the bit array nor the buffer is passed.
        const unsigned n = m_siid->n_bits() < m_n_siid_bits ? m_siid->n_bits() : m_n_siid_bits;
        // Packs the lowest bit first: bit 10 goes to byte 10 / 8 = 1 with the mask 1 << 2 = 0x04.
        for (unsigned i = 0; i < n; ++i)
            if ((*m_siid)[i])
                siid_bytes[i / 8] = static_cast<std::uint8_t>(siid_bytes[i / 8] | (1u << (i % 8)));
    }
    pgmio_pdb_computed_array(seg, siid_bytes, &s_u8_thunk, n_siid_bytes);
    // The bit array is built from the read bytes with the exact number of bits, which the byte
    // count alone would not tell. An archive without the bytes leaves m_siid as it was.
    if (seg.m_is_reading && siid_bytes != nullptr)
        m_siid = new PGM_BIT_ARRAY(siid_bytes, m_n_siid_bits, 0);
    // The buffer belongs to this call in both directions: while writing it was allocated above,
    // while reading the segment made it. Deleting null does nothing.
    delete[] siid_bytes;
    PGMIO_PDB_ITEM("m_siid_type");
    // One type byte per silicon ID, so m_n_siid gives the length here, while the bits above are
    // counted by m_n_siid_bits.
    pgmio_pdb_computed_array(seg, m_siid_type, &s_u8_thunk, m_n_siid);
    if (seg.m_is_reading && m_n_siid != 0 && m_siid_type == nullptr)
        pgmio_pdb_damaged("m_siid_type != NULL");
    pgmio_pdb_end(seg, scope);
}

void PGMIO_INTERNAL_FLASH_CONSTANTS::operator<<(PGMIO_PDB_SEGMENT& seg)
{
    const PGMIO_PDB_SCOPE scope = pgmio_pdb_begin(seg, &s_thunk, this);
    PGMIO_PDB_ITEM("m_block_count");
    seg.value_u32(m_block_count);
    // The number of blocks is stored four times: once as a member and once with each of the three
    // arrays. Since each pass goes through m_block_count and overwrites it while reading, the
    // earlier values are kept in locals.
    const std::uint32_t count = m_block_count;
    PGMIO_PDB_ITEM("m_block_enums");
    seg.count_u32(m_block_count);
    const std::uint32_t n_enums = m_block_count;
    seg.dynamic_array(m_block_enums, &s_u32_thunk, m_block_count, false);
    PGMIO_PDB_ITEM("m_block_sizes");
    seg.count_u32(m_block_count);
    const std::uint32_t n_sizes = m_block_count;
    seg.dynamic_array(m_block_sizes, &s_u32_thunk, m_block_count, false);
    PGMIO_PDB_ITEM("m_block_addresses");
    seg.count_u32(m_block_count);
    seg.dynamic_array(m_block_addresses, &s_u32_thunk, m_block_count, false);
    // The four counts must agree, because the three arrays are parallel and are later walked by
    // one count. The last array's count needs no local, as it is still in m_block_count. With
    // blocks present, none of the arrays may be null.
    if (seg.m_is_reading &&
        (n_enums != count || n_sizes != count || m_block_count != count ||
         (count != 0 && (m_block_enums == nullptr || m_block_sizes == nullptr || m_block_addresses == nullptr))))
        pgmio_pdb_damaged("the block arrays hold m_block_count entries");
    pgmio_pdb_end(seg, scope);
}

void PGMIO_SOC_IOCSR_INFO::operator<<(PGMIO_PDB_SEGMENT& seg)
{
    const PGMIO_PDB_SCOPE scope = pgmio_pdb_begin(seg, &s_thunk, this);
    PGMIO_PDB_ITEM("m_start_index");
    seg.value_u32(m_start_index);
    PGMIO_PDB_ITEM("m_end_index");
    seg.value_u32(m_end_index);
    PGMIO_PDB_ITEM("m_continuity");
    pgmio_pdb_bool(seg, m_continuity);
    pgmio_pdb_end(seg, scope);
}

void PGMIO_PRESERVATION_INFO::operator<<(PGMIO_PDB_SEGMENT& seg)
{
    const PGMIO_PDB_SCOPE scope = pgmio_pdb_begin(seg, &s_thunk, this);
    PGMIO_PDB_ITEM("m_option_reg_mask");
    pgmio_pdb_sequence(seg, m_option_reg_mask, &pgmio_pdb_u8);
    pgmio_pdb_end(seg, scope);
}

// ---------------------------------------------------------------------------
// Serialisers: the adapter database
// ---------------------------------------------------------------------------

void PGMIO_ADAPTER_ENTRY::operator<<(PGMIO_PDB_SEGMENT& seg)
{
    const PGMIO_PDB_SCOPE scope = pgmio_pdb_begin(seg, &s_thunk, this);
    PGMIO_PDB_ITEM("m_adapter_map");
    // Several identifiers may lead to the same mapping, which pgmio_adapter_entry_check allows;
    // the value is therefore transferred as an object pointer and not as contents stored per
    // identifier.
    pgmio_pdb_map(seg, m_adapter_map, &s_i32_thunk, &pgmio_pdb_u32<std::int32_t>,
                  [](PGMIO_PDB_SEGMENT& s, PGMIO_ADAPTER_MAPPING*& mapping) {
                      s.object_pointer(mapping, &PGMIO_ADAPTER_MAPPING::s_thunk);
                  });
    pgmio_pdb_end(seg, scope);
}

void PGMIO_ADAPTER_MAPPING::operator<<(PGMIO_PDB_SEGMENT& seg)
{
    const PGMIO_PDB_SCOPE scope = pgmio_pdb_begin(seg, &s_thunk, this);
    PGMIO_PDB_ITEM("m_n_chgrps");
    seg.value_u8(m_n_chgrps);
    PGMIO_PDB_ITEM("m_package");
    seg.count_u32(m_package);
    PGMIO_PDB_ITEM("m_die_list");
    pgmio_pdb_sequence(seg, m_die_list, &pgmio_pdb_enum<DEV_DEVICE_ENUM>);
    PGMIO_PDB_ITEM("m_exc_chn_list");
    pgmio_pdb_sequence(seg, m_exc_chn_list, &pgmio_pdb_u32<std::int32_t>);
    PGMIO_PDB_ITEM("m_n_pins");
    seg.value_u32(m_n_pins);
    PGMIO_PDB_ITEM("m_channel_pin_pair_list");
    // The pairs are stored in place within the mapping, so they are complete when this call ends,
    // unlike the lists reached through pointers further down.
    pgmio_pdb_value_vector(seg, m_channel_pin_pair_list);
    PGMIO_PDB_ITEM("m_compatible_list");
    pgmio_pdb_value_vector(seg, m_compatible_list);
    PGMIO_PDB_ITEM("m_dev_channel_map");
    // Maps a device to a pointer to a list of pairs. The mapping frees these lists, so the entry
    // check refuses one that is reached twice or is missing.
    pgmio_pdb_map(seg, m_dev_channel_map, &s_device_enum_thunk, &pgmio_pdb_enum<DEV_DEVICE_ENUM>,
                  [](PGMIO_PDB_SEGMENT& s, PAIR_LIST*& list) { s.collection_pointer(list, &s_pin_pair_vector_thunk); });
    // Shared by the four mask maps, which have the same value type. It captures nothing, so
    // passing it repeatedly carries no state from one map to the next.
    const auto masks = [](PGMIO_PDB_SEGMENT& s, MASK_LIST*& list) {
        s.collection_pointer(list, &s_pin_mask_vector_thunk);
    };
    PGMIO_PDB_ITEM("m_sdin_map");
    pgmio_pdb_map(seg, m_sdin_map, &s_device_enum_thunk, &pgmio_pdb_enum<DEV_DEVICE_ENUM>, masks);
    PGMIO_PDB_ITEM("m_rdin_map");
    pgmio_pdb_map(seg, m_rdin_map, &s_device_enum_thunk, &pgmio_pdb_enum<DEV_DEVICE_ENUM>, masks);
    PGMIO_PDB_ITEM("m_sco_map");
    pgmio_pdb_map(seg, m_sco_map, &s_device_enum_thunk, &pgmio_pdb_enum<DEV_DEVICE_ENUM>, masks);
    PGMIO_PDB_ITEM("m_rdo_sdo_map");
    pgmio_pdb_map(seg, m_rdo_sdo_map, &s_device_enum_thunk, &pgmio_pdb_enum<DEV_DEVICE_ENUM>, masks);
    pgmio_pdb_end(seg, scope);
}

void PGMIO_CHANNEL_PIN_PAIR::operator<<(PGMIO_PDB_SEGMENT& seg)
{
    const PGMIO_PDB_SCOPE scope = pgmio_pdb_begin(seg, &s_thunk, this);
    // The stored layout names the channel's string "m_pin" and the pin number "m_channel".
    PGMIO_PDB_ITEM("m_pin");
    // Here the member is the text and m_pin below is the number, so each transfer follows the
    // member's type. The item names stay crossed, since renaming them to match the members would
    // depart from the stored layout.
    pgmio_pdb_string(seg, m_channel);
    PGMIO_PDB_ITEM("m_channel");
    seg.value_u32(m_pin);
    pgmio_pdb_end(seg, scope);
}

void PGMIO_DIE_PKG_PAIR::operator<<(PGMIO_PDB_SEGMENT& seg)
{
    const PGMIO_PDB_SCOPE scope = pgmio_pdb_begin(seg, &s_thunk, this);
    PGMIO_PDB_ITEM("m_die");
    seg.count_u32(m_die);
    PGMIO_PDB_ITEM("m_n_pins");
    seg.value_u32(m_n_pins);
    pgmio_pdb_end(seg, scope);
}

void PGMIO_PIN_BIT_MASK::operator<<(PGMIO_PDB_SEGMENT& seg)
{
    const PGMIO_PDB_SCOPE scope = pgmio_pdb_begin(seg, &s_thunk, this);
    PGMIO_PDB_ITEM("m_chn");
    seg.value_u8(m_chn);
    PGMIO_PDB_ITEM("m_bit_mask");
    seg.value_u32(m_bit_mask);
    pgmio_pdb_end(seg, scope);
}

// ---------------------------------------------------------------------------
// Serialisers: SEU sensitivity definitions
// ---------------------------------------------------------------------------

PGMIO_SENSITIVITY_DEFINITION::~PGMIO_SENSITIVITY_DEFINITION()
{
    // The definition owns its scheme. An absent scheme is null, and deleting null does nothing.
    delete m_sensitivity_scheme;
}

void PGMIO_SENSITIVITY_DEFINITION::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<PGMIO_PDB_SEGMENT&>(seg);
}
// The subclasses define their own version through the macro further down and return their own
// record, not this one.
const PDB_VIRTUAL_THUNK_INFO* PGMIO_SENSITIVITY_DEFINITION::pdb_thunk_info() const
{
    return &s_thunk;
}
void* PGMIO_SENSITIVITY_DEFINITION::pdb_this_ptr() const
{
    return const_cast<PGMIO_SENSITIVITY_DEFINITION*>(this);
}
// The parameter merely selects this overload; the one that takes a segment does the transfer.
const PDB_STATIC_THUNK_INFO* PGMIO_SENSITIVITY_DEFINITION::operator<<(PDB_MAGIC) const
{
    return &s_thunk;
}

void PGMIO_SENSITIVITY_DEFINITION::operator<<(PGMIO_PDB_SEGMENT& seg)
{
    const PGMIO_PDB_SCOPE scope = pgmio_pdb_begin(seg, &s_thunk, this);
    PGMIO_PDB_ITEM("m_sensitivity_scheme");
    // The scheme is reached through a pointer and may be absent. The tables below it are members
    // and are stored in place.
    seg.object_pointer(m_sensitivity_scheme, &PGMIO_SENSITIVITY_SCHEME::s_thunk);
    PGMIO_PDB_ITEM("m_horisontal_frames");
    pgmio_pdb_bool(seg, m_horisontal_frames);
    PGMIO_PDB_ITEM("m_frames");
    seg.value_u32(m_frames);
    PGMIO_PDB_ITEM("m_frame_bits");
    seg.value_u32(m_frame_bits);
    PGMIO_PDB_ITEM("m_bdata_to_boffset");
    // The element type is named because the transfer takes a reference: the unsigned tables need
    // the std::uint32_t form and the signed ones the std::int32_t form.
    pgmio_pdb_sequence(seg, m_bdata_to_boffset, &pgmio_pdb_u32<std::uint32_t>);
    PGMIO_PDB_ITEM("m_badd_to_asd_frame");
    pgmio_pdb_sequence(seg, m_badd_to_asd_frame, &pgmio_pdb_u32<std::uint32_t>);
    PGMIO_PDB_ITEM("m_badd_to_offset_map");
    pgmio_pdb_sequence(seg, m_badd_to_offset_map, &pgmio_pdb_u32<std::int32_t>);
    PGMIO_PDB_ITEM("m_badd_to_data_offset");
    pgmio_pdb_sequence(seg, m_badd_to_data_offset, &pgmio_pdb_u32<std::int32_t>);
    PGMIO_PDB_ITEM("m_offset_map");
    // A vector of vectors: the outer sequence calls the inner one per row, and each row stores its
    // own count, so rows may differ in length.
    pgmio_pdb_sequence(seg, m_offset_map, [](PGMIO_PDB_SEGMENT& s, std::vector<std::int32_t>& inner) {
        pgmio_pdb_sequence(s, inner, &pgmio_pdb_u32<std::int32_t>);
    });
    PGMIO_PDB_ITEM("m_offset_map_entries");
    pgmio_pdb_sequence(seg, m_offset_map_entries, &pgmio_pdb_u32<std::uint32_t>);
    PGMIO_PDB_ITEM("m_sensitivity_data_bytes");
    seg.value_u32(m_sensitivity_data_bytes);
    PGMIO_PDB_ITEM("m_sensitivity_data_bits");
    seg.value_u32(m_sensitivity_data_bits);
    PGMIO_PDB_ITEM("m_total_asd_data_size");
    seg.value_u32(m_total_asd_data_size);
    PGMIO_PDB_ITEM("m_header_bits");
    seg.value_u32(m_header_bits);
    PGMIO_PDB_ITEM("m_frame_info_bits");
    seg.value_u32(m_frame_info_bits);
    PGMIO_PDB_ITEM("m_offset_map_bits");
    seg.value_u32(m_offset_map_bits);
    PGMIO_PDB_ITEM("m_num_skip_frames");
    seg.value_u32(m_num_skip_frames);
    pgmio_pdb_end(seg, scope);
}

// The two subclasses persist their base's members in the base's object scope.
#define PGMIO_PDB_SENSITIVITY_SUBCLASS(T)                                                \
    void T::serialize(PDB_SEGMENT& seg) { *this << static_cast<PGMIO_PDB_SEGMENT&>(seg); } \
    const PDB_VIRTUAL_THUNK_INFO* T::pdb_thunk_info() const { return &s_thunk; }         \
    void* T::pdb_this_ptr() const { return const_cast<T*>(this); }                       \
    const PDB_STATIC_THUNK_INFO* T::operator<<(PDB_MAGIC) const { return &s_thunk; }     \
    void T::operator<<(PGMIO_PDB_SEGMENT& seg)                                           \
    {                                                                                    \
        PGMIO_PDB_ITEM("PGMIO_SENSITIVITY_DEFINITION");                                  \
        PGMIO_SENSITIVITY_DEFINITION::operator<<(seg);                                   \
    }

// Both subclasses store the base's members and nothing else, under an item named after the base
// class. The call to the base's operator<< has to be qualified, because the plain form on *this
// would find the subclass's own operator and recurse without end.
PGMIO_PDB_SENSITIVITY_SUBCLASS(PGMIO_SENSITIVITY_DEFINITION_PCF)
PGMIO_PDB_SENSITIVITY_SUBCLASS(PGMIO_SENSITIVITY_DEFINITION_NPCF)

void PGMIO_SENSITIVITY_SCHEME::operator<<(PGMIO_PDB_SEGMENT& seg)
{
    const PGMIO_PDB_SCOPE scope = pgmio_pdb_begin(seg, &s_thunk, this);
    PGMIO_PDB_ITEM("m_rows");
    seg.value_u32(m_rows);
    PGMIO_PDB_ITEM("m_cols");
    seg.value_u32(m_cols);
    PGMIO_PDB_ITEM("m_never_rects");
    // This list and the four after it hold their elements by value, so the whole scheme is stored
    // nested: a block definition contains rectangles, and a rectangle contains its links.
    pgmio_pdb_value_vector(seg, m_never_rects);
    PGMIO_PDB_ITEM("m_always_rects");
    pgmio_pdb_value_vector(seg, m_always_rects);
    PGMIO_PDB_ITEM("m_skip_columns");
    pgmio_pdb_value_vector(seg, m_skip_columns);
    PGMIO_PDB_ITEM("m_block_definitions");
    pgmio_pdb_value_vector(seg, m_block_definitions);
    PGMIO_PDB_ITEM("m_blocks");
    pgmio_pdb_value_vector(seg, m_blocks);
    pgmio_pdb_end(seg, scope);
}

void PGMIO_SENSITIVITY_RECT::operator<<(PGMIO_PDB_SEGMENT& seg)
{
    const PGMIO_PDB_SCOPE scope = pgmio_pdb_begin(seg, &s_thunk, this);
    PGMIO_PDB_ITEM("m_start_row");
    seg.value_u32(m_start_row);
    PGMIO_PDB_ITEM("m_start_col");
    seg.value_u32(m_start_col);
    PGMIO_PDB_ITEM("m_end_row");
    seg.value_u32(m_end_row);
    PGMIO_PDB_ITEM("m_end_col");
    seg.value_u32(m_end_col);
    PGMIO_PDB_ITEM("m_links");
    // The one part of a rectangle with variable length; an empty list is stored as a count of 0.
    pgmio_pdb_sequence(seg, m_links, &pgmio_pdb_u32<std::uint32_t>);
    pgmio_pdb_end(seg, scope);
}

void PGMIO_SENSITIVITY_BLOCK::operator<<(PGMIO_PDB_SEGMENT& seg)
{
    const PGMIO_PDB_SCOPE scope = pgmio_pdb_begin(seg, &s_thunk, this);
    PGMIO_PDB_ITEM("m_start_row");
    seg.value_u32(m_start_row);
    PGMIO_PDB_ITEM("m_start_col");
    seg.value_u32(m_start_col);
    PGMIO_PDB_ITEM("m_end_row");
    seg.value_u32(m_end_row);
    PGMIO_PDB_ITEM("m_end_col");
    seg.value_u32(m_end_col);
    PGMIO_PDB_ITEM("m_name");
    pgmio_pdb_string(seg, m_name);
    pgmio_pdb_end(seg, scope);
}

void PGMIO_SENSITIVITY_BLOCK_DEFINITION::operator<<(PGMIO_PDB_SEGMENT& seg)
{
    const PGMIO_PDB_SCOPE scope = pgmio_pdb_begin(seg, &s_thunk, this);
    PGMIO_PDB_ITEM("m_size_row");
    seg.value_u32(m_size_row);
    PGMIO_PDB_ITEM("m_size_col");
    seg.value_u32(m_size_col);
    PGMIO_PDB_ITEM("m_name");
    pgmio_pdb_string(seg, m_name);
    PGMIO_PDB_ITEM("m_rects");
    // The definition's rectangles go through the same serialiser as the scheme's own rectangle
    // lists, each in an object scope of its own.
    pgmio_pdb_value_vector(seg, m_rects);
    pgmio_pdb_end(seg, scope);
}

// ---------------------------------------------------------------------------
// PGM_BIT_ARRAY
// ---------------------------------------------------------------------------

void PGM_BIT_ARRAY::operator<<(PGMIO_PDB_SEGMENT& seg)
{
    // Copied once, because the direction decides several steps below and has to stay the same for
    // the whole call.
    const bool reading = seg.m_is_reading;
    // Reading replaces what the array held.
    if (reading)
        erase();
    // A wrapper owns no buffer; it is written as its owned copy, so that its bits are kept.
    unsigned n_bytes = m_n_bytes_allocated;
    // A wrapper has bits but no allocated bytes, so the size is worked out from the bits: 12 bits
    // give (12 + 7) / 8 = 2 bytes. An array without bits keeps 0.
    if (!reading && n_bytes == 0 && m_n_bits != 0)
        n_bytes = (m_n_bits + 7) / 8;

    const PGMIO_PDB_SCOPE scope = pgmio_pdb_begin(seg, &s_thunk, this);
    PGMIO_PDB_ITEM("m_n_bits");
    seg.value_u32(m_n_bits);
    PGMIO_PDB_ITEM("m_n_bytes_allocated");
    // The byte count passes through a local and not through m_n_bytes_allocated, so a wrapper is
    // not changed by being written, and a read does not set the member until the data is there.
    seg.value_u32(n_bytes);
    PGMIO_PDB_ITEM("m_data");
    // The same number again, now as the array's count. While reading, this second value is the one
    // that the checks and the array below use.
    seg.count_u32(n_bytes);
    // The bytes must hold every bit; an archive that says otherwise is damaged.
    if ((std::uint64_t(m_n_bits) + 7) / 8 > n_bytes)
    {
        // The number of bits was already overwritten by the read. It is reset before the refusal,
        // so that the array does not claim bits for which no data was read.
        if (reading)
            m_n_bits = 0;
        // Reached when the bytes are too few: 17 bits need 3 bytes, so a count of 2 is refused.
        // While writing, the same condition is an error of this program.
        pdb_internal_error("((m_n_bits + 7) / 8) <= m_n_bytes_allocated");
    }
    seg.dynamic_array(m_data, &s_u8_thunk, n_bytes, false);
    if (reading)
    {
        // An array of no bytes is kept as a null pointer, so an allocation that came with a count
        // of 0 is freed.
        if (n_bytes == 0 && m_data != nullptr)
        {
            delete[] m_data;
            m_data = nullptr;
        }
        else if (n_bytes != 0 && m_data == nullptr)
        {
            // Bytes were promised but none came. The array is made empty before the refusal, for
            // the same reason as above.
            m_n_bits = 0;
            n_bytes = 0;
            pdb_internal_error("m_data != NULL");
        }
        // Set last, when m_data is known to hold this many bytes.
        m_n_bytes_allocated = n_bytes;
    }
    pgmio_pdb_end(seg, scope);
}

#undef PGMIO_PDB_ITEM
#undef PGMIO_PDB_ELEMENT
#undef PGMIO_PDB_RECORD
#undef PGMIO_PDB_PLAIN_HOOKS
#undef PGMIO_PDB_PARAM
#undef PGMIO_PDB_SENSITIVITY_SUBCLASS
