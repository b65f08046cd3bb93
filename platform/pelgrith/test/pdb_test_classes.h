// A small family of persistent classes for the framework's tests, fuzz target and
// benchmark: an abstract virtual root with derived classes (one through an
// intermediate base, two that share one class id), plain classes, every item
// kind, the collection kinds (vector by value and by pointer, maps with scalar,
// string and pair keys, nested vectors, a pointer to a collection), counted arrays of
// scalars and of objects, an owned sub-record, shared pointers and cycles, and a
// class that nests itself by value.
//
// The collection serialisers follow the system's scheme: count, size check,
// begin_collection, items "Key"/"Val", map_key_type for maps, end_collection.
// Their consistency checks go through pdb_internal_error.
#pragma once

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "pdb.h"

using TEST_SEG = PDB_SEGMENT_TEMPLATE<PDB_DDB_SEG_BASE>;

// Moves test objects to and from a segment, with one operator<< per class serving both directions:
// values pass by reference or come back as results, and m_is_reading is consulted only where a
// container must be resized or rebuilt. The order of statements is therefore the archive's layout.
// Each class owns a static record, s_thunk, that its operator<< and the pointer items refer to by
// address. test_root starts a transfer at a pointer, TEST_ROOT's operator<< walks its members
// through test_vector, test_map and test_pair, and pdb_adopt settles who frees what a read
// created. test_make_root supplies the sample graph.
inline constexpr const char* TEST_MODULE = "PDBTEST";
inline constexpr const char* TEST_FILE = "pdb_test_classes";

// ---------------------------------------------------------------------------
// Collection and string rules

inline void test_string(TEST_SEG& seg, std::string& s)
{
    unsigned length = static_cast<unsigned>(s.size());
    // The length travels ahead of the characters and is handed to string_body, so a zero byte
    // inside the text counts like any other character; test_make_root's title relies on this.
    seg.count_u32(length);
    seg.string_body(length, s);
}

template <class T, class F>
void test_vector(TEST_SEG& seg, std::vector<T>& v, F element)
{
    // Saved because the element callbacks may change the displacement; it is put back after the
    // loop so that the caller's next member starts from the same value.
    const std::int64_t displacement = seg.m_displacement;
    unsigned count = static_cast<unsigned>(v.size());
    seg.count_u32(count);
    // The limit itself is already refused, and the check stands before the resize so that an
    // excessive count is reported before memory is asked for.
    if (count >= PDB_MAX_COLLECTION_SIZE)
        pdb_internal_error("size < PDB_MAX_COLLECTION_SIZE");
    seg.begin_collection();
    // All elements exist before the first one is read, so no later growth moves an element whose
    // address the segment has been given. A longer vector is also cut down to the count.
    if (seg.m_is_reading)
        v.resize(count);
    seg.m_element_index = 0;
    for (unsigned i = 0; i < count; ++i) {
        seg.m_member_name = "Val";
        element(seg, v[i]);
        ++seg.m_element_index;
    }
    seg.m_displacement = displacement;
    seg.m_element_index = -1;
    seg.end_collection();
}

// Writing walks the map in key order; reading rebuilds it from nothing. The caller supplies one
// callback for the key, one for the value, and the record that describes the key type.
template <class K, class V, class FK, class FV>
void test_map(TEST_SEG& seg, std::map<K, V>& m, FK key, FV value, const PDB_THUNK_INFO* key_record)
{
    const std::int64_t displacement = seg.m_displacement;
    unsigned count = static_cast<unsigned>(m.size());
    seg.count_u32(count);
    if (count >= PDB_MAX_COLLECTION_SIZE)
        pdb_internal_error("size < PDB_MAX_COLLECTION_SIZE");
    seg.begin_collection();
    seg.m_element_index = 0;
    if (seg.m_is_reading) {
        m.clear();
        // The hint always points just past the last insertion, so keys arriving in ascending
        // order, as a write produces them, are each inserted without a search.
        auto hint = m.end();
        for (unsigned i = 0; i < count; ++i) {
            // A key inside a map is const, so it is read into a local first and only then
            // inserted.
            K k{};
            seg.m_member_name = "Key";
            key(seg, k);
            // The value is inserted empty and then read in place, in the map's own node, which
            // later insertions do not move. For a key that is already there, emplace_hint returns
            // the existing entry, and the second value is read over the first.
            hint = m.emplace_hint(hint, k, V{});
            seg.m_member_name = "Val";
            value(seg, hint->second);
            ++hint;
            ++seg.m_element_index;
        }
        // Catches repeated keys: the keys 1, 2, 2 arrive with a count of 3 but leave a map of 2
        // entries.
        if (m.size() != count)
            pdb_internal_error("size == (UINT)_map.size()");
    } else {
        for (auto& [k, v] : m) {
            // The key callback takes a non-const reference because it also serves reading, so
            // writing hands it a copy.
            K copy = k;
            seg.m_member_name = "Key";
            key(seg, copy);
            seg.m_member_name = "Val";
            value(seg, v);
            ++seg.m_element_index;
        }
    }
    // The key's record follows the items in both directions, after the last value and before
    // end_collection.
    seg.map_key_type(seg.m_position, key_record);
    seg.m_displacement = displacement;
    seg.m_element_index = -1;
    seg.end_collection();
}

// ---------------------------------------------------------------------------
// Element records

inline void test_serialize_u8(PDB_BASE_SEGMENT& seg, void* p)
{
    // Element functions see only a void pointer, so the type in this cast must match the type of
    // the thunk that carries the function; a mismatch would compile and transfer the wrong width.
    static_cast<TEST_SEG&>(seg).value_u8(*static_cast<unsigned char*>(p));
}
inline void test_serialize_u16(PDB_BASE_SEGMENT& seg, void* p)
{
    static_cast<TEST_SEG&>(seg).value_u16(*static_cast<unsigned short*>(p));
}
inline void test_serialize_int(PDB_BASE_SEGMENT& seg, void* p)
{
    static_cast<TEST_SEG&>(seg).value_u32(*static_cast<int*>(p));
}
inline void test_serialize_string(PDB_BASE_SEGMENT& seg, void* p)
{
    test_string(static_cast<TEST_SEG&>(seg), *static_cast<std::string*>(p));
}
// This specialisation has to be declared before anything uses pdb_element_serialize for
// std::vector<int>, or the program would be ill-formed. Here it has to come before
// test_int_vector_thunk.
template <>
inline void pdb_element_serialize<std::vector<int>>(PDB_BASE_SEGMENT& seg, void* p)
{
    test_vector(static_cast<TEST_SEG&>(seg), *static_cast<std::vector<int>*>(p),
                [](TEST_SEG& s, int& v) { s.value_u32(v); });
}

// A pair of enumerations, as a map key: a group of its two halves.
using TEST_PAIR_KEY = std::pair<int, int>;

// Transfers both halves between begin_group and end_group, so that a pair takes the place of a
// single key in test_map. The displacement is restored before the group ends.
inline void test_pair(TEST_SEG& seg, TEST_PAIR_KEY& pair)
{
    const std::int64_t displacement = seg.m_displacement;
    seg.begin_group();
    seg.m_member_name = "obj_ref.first";
    seg.m_line = 916;
    seg.value_enum(&pair.first);
    seg.m_member_name = "obj_ref.second";
    seg.m_line = 918;
    seg.value_enum(&pair.second);
    seg.m_displacement = displacement;
    seg.end_group();
}

inline void test_serialize_pair(PDB_BASE_SEGMENT& seg, void* p)
{
    test_pair(static_cast<TEST_SEG&>(seg), *static_cast<TEST_PAIR_KEY*>(p));
}

inline PDB_ELEMENT_THUNK<TEST_PAIR_KEY> test_pair_thunk(&test_serialize_pair, TEST_MODULE, TEST_FILE, 503);
inline PDB_ELEMENT_THUNK<unsigned char> test_u8_thunk(&test_serialize_u8, TEST_MODULE, TEST_FILE, 503);
inline PDB_ELEMENT_THUNK<unsigned short> test_u16_thunk(&test_serialize_u16, TEST_MODULE, TEST_FILE, 503);
inline PDB_ELEMENT_THUNK<int> test_int_thunk(&test_serialize_int, TEST_MODULE, TEST_FILE, 503);
inline PDB_ELEMENT_THUNK<std::string> test_string_thunk(&test_serialize_string, TEST_MODULE, TEST_FILE, 503);
// Takes no function, unlike the records above; the pdb_element_serialize specialisation for
// std::vector<int> is the one that fits its type.
inline PDB_ELEMENT_THUNK<std::vector<int>> test_int_vector_thunk(TEST_MODULE, TEST_FILE, 503);

// ---------------------------------------------------------------------------
// Plain classes

enum TEST_COLOR : int
{
    TEST_RED = 1,
    TEST_GREEN = 2,
    TEST_BLUE = 0x7FFFFFF0
};

// A small record held by value.
struct TEST_POINT
{
    int x = 0;
    short y = 0;
    float weight = 0.0f;

    // Points lie by value inside vectors, maps and arrays, so this uses open_object and
    // close_object where the other classes use begin_object and end_object. Context and
    // displacement are both put back before closing, because the container goes on with its next
    // element.
    void operator<<(TEST_SEG& seg)
    {
        const std::uint64_t context = seg.m_context;
        const std::int64_t displacement = seg.m_displacement;
        seg.open_object(&s_thunk, this);
        seg.m_member_name = "x";
        seg.value_u32(x);
        seg.m_member_name = "y";
        seg.value_u16(y);
        seg.m_member_name = "weight";
        seg.value_float(&weight);
        seg.m_displacement = displacement;
        seg.m_context = context;
        seg.close_object();
    }
    const PDB_STATIC_THUNK_INFO* operator<<(PDB_MAGIC) const { return &s_thunk; }
    // Compares member by member, with weight compared as a float: a point whose weight is NaN does
    // not equal even itself.
    bool operator==(const TEST_POINT&) const = default;

    static PDB_CLASS_THUNK<TEST_POINT> s_thunk;
};
// Defined after the class, where TEST_POINT is complete, and inline so that every source file
// including this header shares one record. That matters because records are passed around by
// address.
inline PDB_CLASS_THUNK<TEST_POINT> TEST_POINT::s_thunk(0x1A2B3C01, TEST_MODULE, TEST_FILE, 10);

// A bit array: its byte count is computed from its bit count.
class TEST_BITS
{
public:
    unsigned m_n_bits = 0;
    unsigned m_n_bytes = 0;
    unsigned char* m_data = nullptr;

    TEST_BITS() = default;
    // The members are initialised in the order of their declaration, so m_n_bytes must stay
    // declared before m_data, whose size it gives. Rounding up gives 13 bits (13 + 7) / 8 = 2
    // bytes, and the trailing parentheses set them to zero.
    explicit TEST_BITS(unsigned bits) : m_n_bits(bits), m_n_bytes((bits + 7) / 8), m_data(new unsigned char[m_n_bytes]())
    {
    }
    ~TEST_BITS() { delete[] m_data; }
    TEST_BITS(const TEST_BITS&) = delete;
    TEST_BITS& operator=(const TEST_BITS&) = delete;
    // Holds no other object of a graph.
    void pdb_unlink() noexcept {}

    void operator<<(TEST_SEG& seg)
    {
        seg.begin_object(&s_thunk, this);
        seg.m_member_name = "m_n_bits";
        seg.value_u32(m_n_bits);
        seg.m_member_name = "m_n_bytes";
        seg.value_u32(m_n_bytes);
        seg.m_member_name = "m_data";
        // Computed only after m_n_bits has been transferred, so in a read it follows from the
        // archive's bit count and not from the object's earlier one.
        const unsigned expected = (m_n_bits + 7) / 8;
        unsigned n = expected;
        seg.count_u32(n);
        // The array's count must agree with both the bit count and the stored byte count. With 13
        // bits, a count of 3 is refused although the array itself might be readable.
        if (n != expected || n != m_n_bytes)
            pdb_internal_error("n == cn");
        else
            seg.dynamic_array(m_data, &test_u8_thunk, n, false);
        seg.end_object();
    }

    static PDB_CLASS_THUNK<TEST_BITS> s_thunk;
};
inline PDB_CLASS_THUNK<TEST_BITS> TEST_BITS::s_thunk(0x1A2B3C02, TEST_MODULE, TEST_FILE, 20);

// A class that holds its children by value: each level of an archive is a level of
// the reader's stack.
struct TEST_TREE
{
    // A vector of the class that is still being defined is allowed because TEST_TREE is complete
    // by the time the vector's members are used.
    std::vector<TEST_TREE> m_children;

    // Holds its children by value.
    void pdb_unlink() noexcept {}

    void operator<<(TEST_SEG& seg)
    {
        seg.begin_object(&s_thunk, this);
        seg.m_member_name = "m_children";
        // The recursion ends at a node without children, which transfers just a count of zero.
        test_vector(seg, m_children, [](TEST_SEG& s, TEST_TREE& child) { child << s; });
        seg.end_object();
    }
    static PDB_CLASS_THUNK<TEST_TREE> s_thunk;
};
inline PDB_CLASS_THUNK<TEST_TREE> TEST_TREE::s_thunk(0x1A2B3C40, TEST_MODULE, TEST_FILE, 110);

// ---------------------------------------------------------------------------
// Virtual classes

// Abstract root of the shapes.
class TEST_SHAPE : public PDB_VIRTUAL_OBJECT
{
public:
    int m_id = 0;
    std::string m_name;
    TEST_SHAPE* m_next = nullptr;  // not owned

    ~TEST_SHAPE() override = default;
    void pdb_unlink() noexcept { m_next = nullptr; }
    // The cast is unchecked, so the segment has to be a TEST_SEG. The operator<< called here is
    // not virtual: each derived class overrides serialize to reach its own, and one that forgot
    // would transfer only its base's members.
    void serialize(PDB_SEGMENT& seg) override { *this << static_cast<TEST_SEG&>(seg); }
    const PDB_VIRTUAL_THUNK_INFO* pdb_thunk_info() const override { return &s_thunk; }
    // Hands out the address of the TEST_SHAPE part for every derived class. pdb_adopt's cast from
    // void pointer to TEST_SHAPE pointer needs exactly such an address.
    void* pdb_this_ptr() const override { return const_cast<TEST_SHAPE*>(this); }
    virtual int kind() const = 0;

    void operator<<(TEST_SEG& seg)
    {
        const std::uint64_t context = seg.m_context;
        seg.begin_object(&s_thunk, this);
        seg.m_member_name = "m_id";
        seg.value_u32(m_id);
        seg.m_member_name = "m_name";
        test_string(seg, m_name);
        seg.m_member_name = "m_next";
        // Names the abstract root's record because the link may lead to a shape of any derived
        // class. Links may form a cycle, as they do in test_make_root.
        seg.object_pointer(m_next, &s_thunk);
        seg.m_context = context;
        seg.end_object();
    }

    static PDB_ABSTRACT_CLASS_THUNK<TEST_SHAPE> s_thunk;
};
inline PDB_ABSTRACT_CLASS_THUNK<TEST_SHAPE> TEST_SHAPE::s_thunk(0x1A2B3C10, TEST_MODULE, TEST_FILE, 30);

class TEST_SQUARE : public TEST_SHAPE
{
public:
    int m_side = 0;
    // Bit fields with tight ranges: m_flags_a holds 0 to 31, m_offset holds -2048 to 2047.
    unsigned m_flags_a : 5 = 0;
    int m_offset : 12 = 0;

    void serialize(PDB_SEGMENT& seg) override { *this << static_cast<TEST_SEG&>(seg); }
    const PDB_VIRTUAL_THUNK_INFO* pdb_thunk_info() const override { return &s_thunk; }
    int kind() const override { return 1; }

    // The base part comes first, as an item named after the base class and with its own
    // begin_object and end_object, nested inside this object's pair.
    void operator<<(TEST_SEG& seg)
    {
        const std::uint64_t context = seg.m_context;
        TEST_SQUARE* image = static_cast<TEST_SQUARE*>(seg.begin_object(&s_thunk, this));
        seg.m_member_name = "TEST_SHAPE";
        TEST_SHAPE::operator<<(seg);
        seg.m_member_name = "m_side";
        seg.value_u32(m_side);
        seg.m_member_name = "m_flags_a";
        // No reference can bind to a bit field for writing, so the value is passed in and the
        // result assigned back, along with the same field of the object that begin_object
        // returned.
        m_flags_a = seg.value_bit_field(m_flags_a, 5, image->m_flags_a);
        seg.m_member_name = "m_offset";
        // Goes through unsigned and back; storing into the signed 12-bit field restores the sign
        // from the low 12 bits. For example, -5 has the low bits 0xFFB, which the field holds as
        // -5 again.
        m_offset = static_cast<int>(seg.value_bit_field(static_cast<unsigned>(m_offset), 12, image->m_offset));
        seg.m_context = context;
        seg.end_object();
    }

    static PDB_CLASS_THUNK<TEST_SQUARE> s_thunk;
};
inline PDB_CLASS_THUNK<TEST_SQUARE> TEST_SQUARE::s_thunk(&TEST_SHAPE::s_thunk, 0x1A2B3C11, TEST_MODULE, TEST_FILE,
                                                         40);

// Derived through an intermediate persistent base; names the root's record.
class TEST_BIG_SQUARE : public TEST_SQUARE
{
public:
    double m_scale = 0.0;

    void serialize(PDB_SEGMENT& seg) override { *this << static_cast<TEST_SEG&>(seg); }
    const PDB_VIRTUAL_THUNK_INFO* pdb_thunk_info() const override { return &s_thunk; }
    int kind() const override { return 2; }

    void operator<<(TEST_SEG& seg)
    {
        seg.begin_object(&s_thunk, this);
        seg.m_member_name = "TEST_SQUARE";
        // Calls the direct base, which in turn calls TEST_SHAPE's operator<<, so three objects
        // nest: big square, square, shape.
        TEST_SQUARE::operator<<(seg);
        seg.m_member_name = "m_scale";
        seg.value_double(&m_scale);
        seg.end_object();
    }

    static PDB_CLASS_THUNK<TEST_BIG_SQUARE> s_thunk;
};
inline PDB_CLASS_THUNK<TEST_BIG_SQUARE> TEST_BIG_SQUARE::s_thunk(&TEST_SHAPE::s_thunk, 0x1A2B3C12, TEST_MODULE,
                                                                 TEST_FILE, 50);

// Two classes that persist only their base and share one class id.
inline constexpr unsigned TEST_SHARED_ID = 0x48F6ED53;

class TEST_CIRCLE_A : public TEST_SHAPE
{
public:
    void serialize(PDB_SEGMENT& seg) override { *this << static_cast<TEST_SEG&>(seg); }
    const PDB_VIRTUAL_THUNK_INFO* pdb_thunk_info() const override { return &s_thunk; }
    int kind() const override { return 3; }
    // Opens no object of its own, so what is transferred is a TEST_SHAPE and nothing more. The
    // class id does not tell the two circle classes apart; kind() does, with 3 here and 4 for
    // TEST_CIRCLE_B.
    void operator<<(TEST_SEG& seg)
    {
        seg.m_member_name = "TEST_SHAPE";
        TEST_SHAPE::operator<<(seg);
    }
    static PDB_CLASS_THUNK<TEST_CIRCLE_A> s_thunk;
};
inline PDB_CLASS_THUNK<TEST_CIRCLE_A> TEST_CIRCLE_A::s_thunk(&TEST_SHAPE::s_thunk, TEST_SHARED_ID, TEST_MODULE,
                                                             TEST_FILE, 60);

class TEST_CIRCLE_B : public TEST_SHAPE
{
public:
    void serialize(PDB_SEGMENT& seg) override { *this << static_cast<TEST_SEG&>(seg); }
    const PDB_VIRTUAL_THUNK_INFO* pdb_thunk_info() const override { return &s_thunk; }
    int kind() const override { return 4; }
    void operator<<(TEST_SEG& seg)
    {
        seg.m_member_name = "TEST_SHAPE";
        TEST_SHAPE::operator<<(seg);
    }
    static PDB_CLASS_THUNK<TEST_CIRCLE_B> s_thunk;
};
inline PDB_CLASS_THUNK<TEST_CIRCLE_B> TEST_CIRCLE_B::s_thunk(&TEST_SHAPE::s_thunk, TEST_SHARED_ID, TEST_MODULE,
                                                             TEST_FILE, 70);

// ---------------------------------------------------------------------------
// The root: one member of every kind.

class TEST_ROOT
{
public:
    unsigned char m_u8 = 0;
    unsigned short m_u16 = 0;
    int m_i32 = 0;
    unsigned long long m_u64 = 0;
    float m_float = 0.0f;
    double m_double = 0.0;
    bool m_flag = false;
    bool m_flag_ref = false;
    TEST_COLOR m_color = TEST_RED;
    short m_fixed[4] = {};
    std::string m_title;
    std::vector<TEST_POINT> m_points;
    std::vector<TEST_SHAPE*> m_shapes;         // owned
    std::map<int, TEST_SHAPE*> m_by_id;        // not owned
    std::map<std::string, std::vector<unsigned short>> m_tags;
    std::map<TEST_PAIR_KEY, TEST_POINT> m_pairs;
    std::vector<int>* m_numbers = nullptr;     // owned collection
    TEST_BITS* m_bits = nullptr;               // owned sub-record
    // Also the length of m_counts, so the two must change together.
    unsigned m_n_counts = 0;
    int* m_counts = nullptr;                   // owned, m_n_counts elements
    TEST_POINT* m_corners = nullptr;           // owned, 4 elements
    TEST_ROOT* m_self = nullptr;               // not owned
    std::vector<TEST_SHAPE*> m_adopted;        // owned: shapes of a read that the list does not hold

    static constexpr unsigned CORNERS = 4;

    TEST_ROOT() = default;
    ~TEST_ROOT()
    {
        // Delete each shape once, whatever the archive made of the list.
        std::set<TEST_SHAPE*> shapes(m_shapes.begin(), m_shapes.end());
        // The set drops repeats, within a list or between the two: a list of p, p, q deletes p and
        // q once each. Null entries do no harm, and since no shape deletes its m_next, cycles need
        // no care. m_by_id and m_self are left out because they own nothing.
        shapes.insert(m_adopted.begin(), m_adopted.end());
        for (TEST_SHAPE* s : shapes)
            delete s;
        delete m_numbers;
        delete m_bits;
        delete[] m_counts;
        delete[] m_corners;
    }
    TEST_ROOT(const TEST_ROOT&) = delete;
    TEST_ROOT& operator=(const TEST_ROOT&) = delete;
    // The arrays are the root's own; the objects it points at are released on their own.
    void pdb_unlink() noexcept
    {
        // Forgets the pointers without deleting, so the destructor that follows finds empty lists
        // and null pointers and frees only m_counts and m_corners. A new owning pointer to a
        // separately released object must be reset here too, or it would be freed twice.
        m_shapes.clear();
        m_by_id.clear();
        m_numbers = nullptr;
        m_bits = nullptr;
        m_self = nullptr;
        m_adopted.clear();
    }
    // The root's pointers are plain ones, so every object a read made is offered here (see
    // Ownership in pdb.h): what the root's members free is its own already; a shape that
    // only the map or another shape's link reaches (a damaged archive's) is taken and freed
    // with the root; anything else refuses the archive.
    bool pdb_adopt(void* object, const PDB_THUNK_INFO* record) noexcept
    {
        if (object == m_numbers || object == m_counts || object == m_corners)
            return true;
        // The record may be null, and so may its root, so both are tested before the comparison.
        // Asking for the root rather than the record itself lets every class derived from
        // TEST_SHAPE through.
        if (record == nullptr || record->get_root() == nullptr || !record->get_root()->same_class(&TEST_SHAPE::s_thunk))
            return false;
        TEST_SHAPE* shape = static_cast<TEST_SHAPE*>(object);
        // A listed shape already belongs to m_shapes, so it is accepted without a second entry.
        if (std::find(m_shapes.begin(), m_shapes.end(), shape) != m_shapes.end())
            return true;
        // push_back can run out of memory, and an exception leaving a noexcept function would end
        // the program; it becomes a refusal instead.
        try
        {
            m_adopted.push_back(shape);
        }
        catch (...)
        {
            return false;
        }
        return true;
    }

    void operator<<(TEST_SEG& seg)
    {
        const std::uint64_t context = seg.m_context;
        const std::int64_t displacement = seg.m_displacement;
        seg.begin_object(&s_thunk, this);
        seg.m_member_name = "m_u8";
        seg.value_u8(m_u8);
        seg.m_member_name = "m_u16";
        seg.value_u16(m_u16);
        seg.m_member_name = "m_i32";
        seg.value_int(&m_i32);
        seg.m_member_name = "m_u64";
        seg.value_uint64(&m_u64);
        seg.m_member_name = "m_float";
        seg.value_float(&m_float);
        seg.m_member_name = "m_double";
        seg.value_double(&m_double);
        seg.m_member_name = "m_flag";
        // The two flags take different routes: this one is passed by value and assigned from the
        // result, the next is handed over by address.
        m_flag = seg.value_bool(m_flag);
        seg.m_member_name = "m_flag_ref";
        seg.value_bool_ref(&m_flag_ref);
        seg.m_member_name = "m_color";
        seg.value_enum(&m_color);
        seg.m_member_name = "m_fixed";
        seg.m_element_index = 0;
        for (short& f : m_fixed) {
            seg.value_short(&f);
            ++seg.m_element_index;
            // From the second element on, the displacement is minus the size of a short. The loop
            // leaves it that way, which is why the saved value is restored before m_title.
            seg.m_displacement = -static_cast<std::int64_t>(sizeof(short));
        }
        seg.m_element_index = -1;
        seg.m_displacement = displacement;
        seg.m_member_name = "m_title";
        test_string(seg, m_title);
        seg.m_member_name = "m_points";
        test_vector(seg, m_points, [](TEST_SEG& s, TEST_POINT& p) { p << s; });
        seg.m_member_name = "m_shapes";
        // The callback takes the pointer slot by reference, so a read can fill it in place in the
        // vector that has already been resized.
        test_vector(seg, m_shapes, [](TEST_SEG& s, TEST_SHAPE*& p) { s.object_pointer(p, &TEST_SHAPE::s_thunk); });
        seg.m_member_name = "m_by_id";
        test_map(
            seg, m_by_id, [](TEST_SEG& s, int& k) { s.value_u32(k); },
            [](TEST_SEG& s, TEST_SHAPE*& p) { s.object_pointer(p, &TEST_SHAPE::s_thunk); }, &test_int_thunk);
        seg.m_member_name = "m_tags";
        test_map(
            seg, m_tags, [](TEST_SEG& s, std::string& k) { test_string(s, k); },
            [](TEST_SEG& s, std::vector<unsigned short>& v) {
                // Each value is a collection of its own, so test_vector runs inside test_map and
                // brackets every list of numbers separately.
                test_vector(s, v, [](TEST_SEG& s2, unsigned short& x) { s2.value_u16(x); });
            },
            &test_string_thunk);
        seg.m_member_name = "m_pairs";
        test_map(
            seg, m_pairs, [](TEST_SEG& s, TEST_PAIR_KEY& k) { test_pair(s, k); },
            [](TEST_SEG& s, TEST_POINT& p) { p << s; }, &test_pair_thunk);
        seg.m_member_name = "m_numbers";
        seg.collection_pointer(m_numbers, &test_int_vector_thunk);
        seg.m_member_name = "m_bits";
        seg.subrecord_pointer(m_bits, &TEST_BITS::s_thunk);
        seg.m_member_name = "m_n_counts";
        seg.value_u32(m_n_counts);
        seg.m_member_name = "m_counts";
        // The same member passes a second time, now as the array's count, and it is this last
        // value that sizes the array.
        seg.count_u32(m_n_counts);
        seg.dynamic_array(m_counts, &test_int_thunk, m_n_counts, false);
        seg.m_member_name = "m_corners";
        // CORNERS is a constant, and count_u32 needs a variable that it can change, so a local
        // carries the count. Only a count of exactly 4 goes on to the array.
        unsigned n = CORNERS;
        seg.count_u32(n);
        if (n != CORNERS)
            pdb_internal_error("n == cn");
        else
            seg.dynamic_array(m_corners, &TEST_POINT::s_thunk, CORNERS, false);
        seg.m_member_name = "m_self";
        seg.object_pointer(m_self, &s_thunk);
        seg.m_displacement = displacement;
        seg.m_context = context;
        seg.end_object();
    }
    const PDB_STATIC_THUNK_INFO* operator<<(PDB_MAGIC) const { return &s_thunk; }

    static PDB_CLASS_THUNK<TEST_ROOT> s_thunk;
};
inline PDB_CLASS_THUNK<TEST_ROOT> TEST_ROOT::s_thunk(0x1A2B3C20, TEST_MODULE, TEST_FILE, 80);

// Root transfer: the pointer item "ptr" of class T.
template <class T>
void test_root(PDB_BASE_SEGMENT& base, void*& root)
{
    TEST_SEG& seg = static_cast<TEST_SEG&>(base);
    // The root travels as a void pointer, so it must point to a T or be null. The typed local is
    // what object_pointer works on, and copying it back afterwards hands the caller the object of
    // a read.
    T* local = static_cast<T*>(root);
    seg.m_line = 151;
    seg.m_member_name = "ptr";
    seg.object_pointer(local, &T::s_thunk);
    root = local;
}

// A filled root: every member set, two shapes of the shared id, a square and a
// big square, shapes linked in a cycle, the map sharing the list's shapes.
inline TEST_ROOT* test_make_root()
{
    TEST_ROOT* r = new TEST_ROOT;
    r->m_u8 = 0xA5;
    r->m_u16 = 0xBEEF;
    r->m_i32 = -123456789;
    r->m_u64 = 0xF00DFACECAFEBEEFull;
    r->m_float = -3.0e38f;
    r->m_double = -123456789.9;
    r->m_flag = true;
    r->m_flag_ref = true;
    r->m_color = TEST_BLUE;
    r->m_fixed[0] = -1;
    r->m_fixed[1] = 2;
    r->m_fixed[2] = -32768;
    r->m_fixed[3] = 32767;
    // The explicit length keeps the text whole: 11 characters, the zero byte and 7 more make 19,
    // whereas construction from the literal alone would stop at the zero.
    r->m_title = std::string("title with \0 inside", 19);
    r->m_points = {{1, -2, 0.5f}, {3, 4, -1.25f}, {-5, 6, 1e10f}};

    TEST_SQUARE* square = new TEST_SQUARE;
    square->m_id = 1;
    square->m_name = "square";
    square->m_side = 7;
    square->m_flags_a = 21;
    // A negative value tests the sign of the 12-bit field; the big square takes the upper limits
    // instead, 31 for the flags and 2047 for the offset.
    square->m_offset = -5;
    TEST_BIG_SQUARE* big = new TEST_BIG_SQUARE;
    big->m_id = 2;
    big->m_name = "big";
    big->m_side = 70;
    big->m_flags_a = 31;
    big->m_offset = 2047;
    big->m_scale = 2.5;
    TEST_CIRCLE_A* a = new TEST_CIRCLE_A;
    a->m_id = 3;
    a->m_name = "circle a";
    TEST_CIRCLE_B* b = new TEST_CIRCLE_B;
    b->m_id = 4;
    b->m_name = "circle b";
    // Closes the ring square, big, a, b and back to square, so following m_next never meets a
    // null.
    square->m_next = big;
    big->m_next = a;
    a->m_next = b;
    b->m_next = square;
    r->m_shapes = {square, big, a, b};
    for (TEST_SHAPE* s : r->m_shapes)
        r->m_by_id[s->m_id] = s;

    r->m_tags["alpha"] = {1, 2, 3};
    // An empty key with an empty list. It sorts first, so the map is written in the order empty,
    // alpha, beta.
    r->m_tags[""] = {};
    r->m_tags["beta"] = {65535};
    r->m_pairs[{0, 6}] = {1, 1, 1.0f};
    r->m_pairs[{0, 7}] = {2, 2, 2.0f};
    // Inserted last but written first: pairs sort by their first half, and -1 comes before 0.
    r->m_pairs[{-1, 0x7FFFFFFF}] = {3, 3, 3.0f};
    r->m_numbers = new std::vector<int>{10, -20, 30};
    r->m_bits = new TEST_BITS(13);
    r->m_bits->m_data[0] = 0x5A;
    // 13 bits fill the first byte and the low 5 bits of the second, and 0x1F sets exactly those 5.
    r->m_bits->m_data[1] = 0x1F;
    r->m_n_counts = 3;
    r->m_counts = new int[3]{7, -8, 9};
    r->m_corners = new TEST_POINT[TEST_ROOT::CORNERS];
    // Corner 3, for example, becomes 3, -3, 0.75. The casts are needed because braces refuse
    // narrowing conversions from unsigned to int and from int to short.
    for (unsigned i = 0; i < TEST_ROOT::CORNERS; ++i)
        r->m_corners[i] = {static_cast<int>(i), static_cast<short>(-static_cast<int>(i)), 0.25f * i};
    // The root refers to itself, which gives a read a pointer to the object still being read. The
    // caller owns the result, and deleting it frees the shapes and arrays as well.
    r->m_self = r;
    return r;
}
