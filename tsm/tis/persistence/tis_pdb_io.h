// The building blocks of the timing store's serialisers: object scopes, items, counted
// collections, fixed arrays and bit fields.  Each serialiser makes the same calls when it writes
// and when it reads; the segment decides the direction.
//
// A store file comes from outside: every check on what was read goes through
// pdb_internal_error, which refuses the file as damaged while reading (and, while writing,
// makes the write fail without a file).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "pdb.h"
#include "tis_stored_values.h"

using TIS_PDB_SEGMENT = PDB_SEGMENT_TEMPLATE<PDB_DDB_SEG_BASE>;

// Names the next item: its member (or base) name and its line in the serialiser's source.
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

inline TIS_PDB_SCOPE tis_pdb_begin(TIS_PDB_SEGMENT& seg, const PDB_THUNK_INFO* record, void* object)
{
    TIS_PDB_SCOPE scope{seg.m_context, seg.m_displacement};
    seg.open_object(record, object);
    return scope;
}

inline void tis_pdb_end(TIS_PDB_SEGMENT& seg, const TIS_PDB_SCOPE& scope)
{
    seg.m_displacement = scope.displacement;
    seg.m_context = scope.context;
    seg.close_object();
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

// An array behind a pointer: `array` holds it once the item is passed, also when its
// elements refuse the file, for its holder to free.
template <class T>
void tis_pdb_array(TIS_PDB_SEGMENT& seg, T*& array, const PDB_THUNK_INFO* element, unsigned count)
{
    seg.value_array(&array, element, count, false);
}

// A bool in its value form: the segment answers the value to keep.
inline void tis_pdb_bool(TIS_PDB_SEGMENT& seg, bool& value)
{
    value = seg.value_bool(value);
}

// Element count of a collection, checked against the framework's bound.
inline std::uint32_t tis_pdb_count(TIS_PDB_SEGMENT& seg, std::size_t size)
{
    if (!seg.m_is_reading && size > 0xFFFFFFFFull)
        pdb_internal_error("stsize <= UINT_MAX");
    std::uint32_t count = static_cast<std::uint32_t>(size);
    seg.count_u32(count);
    if (count >= PDB_MAX_COLLECTION_SIZE)
        pdb_internal_error("size < PDB_MAX_COLLECTION_SIZE");
    return count;
}

// A fixed array embedded in the object: one item per element, the count not stored.
template <class T, std::size_t N, class ITEM>
void tis_pdb_fixed_array(TIS_PDB_SEGMENT& seg, T (&array)[N], ITEM&& item)
{
    const std::int64_t displacement = seg.m_displacement;
    seg.m_element_index = 0;
    for (std::size_t i = 0; i < N; ++i)
    {
        item(&array[i]);
        ++seg.m_element_index;
        seg.m_displacement = -static_cast<std::int64_t>(sizeof(T));
    }
    seg.m_element_index = -1;
    seg.m_displacement = displacement;
}

// A vector of plain items (count, then one item per element under "Val"): a std::vector or a
// container with the same size(), clear(), resize() and operator[].
template <class VECTOR, class ITEM>
void tis_pdb_vector(TIS_PDB_SEGMENT& seg, VECTOR& vector, ITEM&& item)
{
    using T = typename VECTOR::value_type;
    const std::int64_t displacement = seg.m_displacement;
    const std::uint32_t count = tis_pdb_count(seg, vector.size());
    seg.begin_collection();
    if (seg.m_is_reading)
    {
        vector.clear();
        vector.resize(count);
    }
    seg.m_member_name = "Val";
    seg.m_element_index = 0;
    for (std::size_t i = 0; i < vector.size(); ++i)
    {
        seg.m_displacement = i == 0 ? 0 : -static_cast<std::int64_t>(sizeof(T));
        item(vector[i]);
        ++seg.m_element_index;
    }
    seg.m_displacement = displacement;
    seg.m_element_index = -1;
    seg.end_collection();
}

// An enumeration member.  Its type's values are those `valid` accepts: a value read outside them
// refuses the file, so that no use of the member meets a value its type does not hold; a value to
// write outside them (which the places where values enter refuse first) fails the write, so that
// no file is saved that its reader would refuse.
template <class E, class VALID>
void tis_pdb_enum_if(TIS_PDB_SEGMENT& seg, E& value, VALID&& valid)
{
    if (!seg.m_is_reading && !valid(value))
        pdb_internal_error("%s of %d, not a value of its enumeration", seg.m_member_name, static_cast<int>(value));
    seg.value_enum(&value);
    if (seg.m_is_reading && !valid(value))
        pdb_internal_error("%s of %d, not a value of its enumeration", seg.m_member_name, static_cast<int>(value));
}

// An enumeration member whose values run from 0 to `last`.
template <class E>
void tis_pdb_enum(TIS_PDB_SEGMENT& seg, E& value, int last)
{
    tis_pdb_enum_if(seg, value, [last](E v) { return static_cast<int>(v) >= 0 && static_cast<int>(v) <= last; });
}

// A member of one of the device string translator's enumerations: 0 (not set) or a value that
// the translator knows (`known`, its dstr_is_valid_ function).
template <class E>
void tis_pdb_translator_enum(TIS_PDB_SEGMENT& seg, E& value, bool (*known)(E))
{
    tis_pdb_enum_if(seg, value, [known](E v) { return tis_is_translator_value(v, known); });
}

// One bit field of `width` bits: the value to store, widened to 32 bits (sign-extended when the
// field is signed); answers the value read back, cut to the width and, for a signed field,
// sign-extended again.
inline unsigned tis_pdb_bit_field(TIS_PDB_SEGMENT& seg, unsigned value, unsigned width)
{
    const unsigned mask = width >= 32 ? 0xFFFFFFFFu : ((1u << width) - 1u);
    return seg.bit_field(value, width, value) & mask;
}

// A field of `width` bits as the signed value it holds.
inline int tis_pdb_sign_extend(unsigned field, unsigned width)
{
    const unsigned sign = 1u << (width - 1);
    return static_cast<int>((field ^ sign)) - static_cast<int>(sign);
}

inline int tis_pdb_signed_bit_field(TIS_PDB_SEGMENT& seg, int value, unsigned width)
{
    return tis_pdb_sign_extend(tis_pdb_bit_field(seg, static_cast<unsigned>(value), width), width);
}

// The extra cascade counters of a PLL: one per output counter.  The PLL computation indexes
// them by counter, so a store holding another number is refused.
inline constexpr std::size_t TIS_PDB_CASCADE_COUNTERS = 10;

// The util class that each util type of a family device holds: the record of its class, null
// for a type that holds no util.
extern const PDB_THUNK_INFO* const TIS_PDB_HULM_UTIL_CLASSES[42];
extern const PDB_THUNK_INFO* const TIS_PDB_GORSE_UTIL_CLASSES[53];
extern const PDB_THUNK_INFO* const TIS_PDB_WOLMERKV_UTIL_CLASSES[105];
