/*
 * Reads and writes the settings of a netlist atom through one process-wide object, answering true
 * on success and false when the item is absent or refused. The public methods are thin: scalars
 * pass through read_scalar and write_scalar to the atom's 32-bit values, times and strings through
 * read and write to a map in the atom's settings, and bit vectors are copied bit by bit. Each path
 * asks refused() before it touches those settings, so a test can make a chosen item fail until the
 * shared set is cleared. A failed read leaves the caller's value as it was.
 */
#include "cga_interface.h"
#include "cga_test.h"

#include <set>
#include <type_traits>
#include <utility>

namespace
{

CGA_INTERFACE s_interface;
std::set<std::pair<int, int>> s_refused;  // (CGA_TEST_ITEM_KIND, item)

bool refused(CGA_TEST_ITEM_KIND kind, int item) { return s_refused.count({kind, item}) != 0; }

// The pointer to member `store` picks which map of the settings is searched, so one body serves
// times and strings. There is no range check here: a number outside the enumeration is simply not
// found.
template <class T, class V>
bool read(const CDB_ATOM_NODE* atom, const std::map<int, T> CDB_ATOM_SETTINGS::*store, CGA_TEST_ITEM_KIND kind,
          int setting, V* value)
{
    if (atom == nullptr || value == nullptr || refused(kind, setting))
        return false;
    const std::map<int, T>& settings = atom->get_settings().*store;
    auto it = settings.find(setting);
    if (it == settings.end())
        return false;
    *value = it->second;
    return true;
}

// Accepts numbers from 0 to max - 1. The checks come before operator[], which would otherwise
// create an entry for a refused item; for an accepted one it adds the setting or replaces its
// value.
template <class T, class V>
bool write(CDB_ATOM_NODE* atom, std::map<int, T> CDB_ATOM_SETTINGS::*store, CGA_TEST_ITEM_KIND kind, int setting,
           int max, const V& value)
{
    if (atom == nullptr || setting < 0 || setting >= max || refused(kind, setting))
        return false;
    (atom->get_settings().*store)[setting] = value;
    return true;
}

// The scalar settings (bool, enumeration, int, unsigned, boolean parameter): V is the type the
// caller reads, its 32 bits as the atom keeps them.
template <class V>
bool read_scalar(const CDB_ATOM_NODE* atom, CDB_ATOM_SETTING_KIND store, CGA_TEST_ITEM_KIND kind, int setting,
                 V* value)
{
    std::uint32_t raw = 0;
    if (atom == nullptr || value == nullptr || refused(kind, setting) || !atom->get_settings().find(store, setting, &raw))
        return false;
    // Any nonzero word reads as true; the other types take the 32 bits back, so 0xFFFFFFFE is -2
    // for an int.
    if constexpr (std::is_same_v<V, bool>)
        *value = raw != 0;
    else
        *value = static_cast<V>(raw);
    return true;
}

template <class V>
bool write_scalar(CDB_ATOM_NODE* atom, CDB_ATOM_SETTING_KIND store, CGA_TEST_ITEM_KIND kind, int setting, int max,
                  V value)
{
    if (atom == nullptr || setting < 0 || setting >= max || refused(kind, setting))
        return false;
    // The cast keeps a negative int as its two's complement bits (-2 becomes 0xFFFFFFFE), which
    // read_scalar turns back.
    atom->get_settings().set(store, setting, static_cast<std::uint32_t>(value));
    return true;
}

}  // namespace

void CGA_BIT_VECTOR::set(unsigned bit, bool on)
{
    // A bit past the end is dropped silently; without this the index below could run past the
    // words.
    if (bit >= m_length)
        return;
    // Bit 88, for example, lies in word 2 (88 / 32) under the mask 1 << 24, which is 0x01000000.
    const std::uint32_t mask = 1u << (bit % 32u);
    if (on)
        m_words[bit / 32u] |= mask;
    else
        m_words[bit / 32u] &= ~mask;
}

bool CGA_INTERFACE::get_bool_data(const CDB_ATOM_NODE* atom, CGA_BOOL_DATA_ENUM setting, bool* value) const
{
    return read_scalar(atom, CDB_ATOM_SETTING_BOOL, CGA_TEST_BOOL, setting, value);
}

bool CGA_INTERFACE::get_enum_data(const CDB_ATOM_NODE* atom, CGA_ENUM_DATA_ENUM setting, int* value) const
{
    return read_scalar(atom, CDB_ATOM_SETTING_ENUM, CGA_TEST_ENUM, setting, value);
}

bool CGA_INTERFACE::get_int_data(const CDB_ATOM_NODE* atom, CGA_INT_DATA_ENUM setting, int* value) const
{
    return read_scalar(atom, CDB_ATOM_SETTING_INT, CGA_TEST_INT, setting, value);
}

bool CGA_INTERFACE::get_uint_data(const CDB_ATOM_NODE* atom, CGA_UINT_DATA_ENUM setting, unsigned* value) const
{
    return read_scalar(atom, CDB_ATOM_SETTING_UINT, CGA_TEST_UINT, setting, value);
}

bool CGA_INTERFACE::get_time_data(const CDB_ATOM_NODE* atom, CGA_TIME_DATA_ENUM setting, BIG_TIME* value) const
{
    return read(atom, &CDB_ATOM_SETTINGS::times, CGA_TEST_TIME, setting, value);
}

bool CGA_INTERFACE::get_string_data(const CDB_ATOM_NODE* atom, CGA_STRING_DATA_ENUM setting,
                                    std::string* value) const
{
    return read(atom, &CDB_ATOM_SETTINGS::strings, CGA_TEST_STRING, setting, value);
}

bool CGA_INTERFACE::set_bool_data(CDB_ATOM_NODE* atom, CGA_BOOL_DATA_ENUM setting, bool value) const
{
    return write_scalar(atom, CDB_ATOM_SETTING_BOOL, CGA_TEST_BOOL, setting, CGA_BOOL_DATA_MAX, value);
}

bool CGA_INTERFACE::set_enum_data(CDB_ATOM_NODE* atom, CGA_ENUM_DATA_ENUM setting, int value) const
{
    return write_scalar(atom, CDB_ATOM_SETTING_ENUM, CGA_TEST_ENUM, setting, CGA_ENUM_DATA_MAX, value);
}

bool CGA_INTERFACE::set_int_data(CDB_ATOM_NODE* atom, CGA_INT_DATA_ENUM setting, int value) const
{
    return write_scalar(atom, CDB_ATOM_SETTING_INT, CGA_TEST_INT, setting, CGA_INT_DATA_MAX, value);
}

bool CGA_INTERFACE::set_uint_data(CDB_ATOM_NODE* atom, CGA_UINT_DATA_ENUM setting, unsigned value) const
{
    return write_scalar(atom, CDB_ATOM_SETTING_UINT, CGA_TEST_UINT, setting, CGA_UINT_DATA_MAX, value);
}

bool CGA_INTERFACE::set_time_data(CDB_ATOM_NODE* atom, CGA_TIME_DATA_ENUM setting, const BIG_TIME& value) const
{
    return write(atom, &CDB_ATOM_SETTINGS::times, CGA_TEST_TIME, setting, CGA_TIME_DATA_MAX, value);
}

bool CGA_INTERFACE::set_string_data(CDB_ATOM_NODE* atom, CGA_STRING_DATA_ENUM setting,
                                    const std::string& value) const
{
    return write(atom, &CDB_ATOM_SETTINGS::strings, CGA_TEST_STRING, setting, CGA_STRING_DATA_MAX, value);
}

// The refusal is looked up by kind alone, so it covers every index of that kind.
bool CGA_INTERFACE::get_bit_vector(const CDB_ATOM_NODE* atom, int kind, int index, CGA_BIT_VECTOR* vector) const
{
    if (atom == nullptr || vector == nullptr || refused(CGA_TEST_BIT_VECTOR, kind))
        return false;
    const auto& vectors = atom->get_settings().bit_vectors;
    auto it = vectors.find({kind, index});
    // The lengths must agree exactly, and this is settled before the loop so that a mismatch
    // leaves the caller's vector whole.
    if (it == vectors.end() || it->second.size() != vector->get_length())
        return false;
    for (unsigned bit = 0; bit < vector->get_length(); ++bit)
        vector->set(bit, it->second[bit]);
    return true;
}

bool CGA_INTERFACE::set_bit_vector(CDB_ATOM_NODE* atom, int kind, int index, const CGA_BIT_VECTOR& vector) const
{
    if (atom == nullptr || kind < 0 || kind >= CGA_BIT_VECTOR_KIND_MAX || index < 0 ||
        refused(CGA_TEST_BIT_VECTOR, kind))
        return false;
    std::vector<bool>& bits = atom->get_settings().bit_vectors[{kind, index}];
    // Sizes the stored vector to the caller's length, so a vector stored earlier under the same
    // kind and index may have had another length.
    bits.assign(vector.get_length(), false);
    for (unsigned bit = 0; bit < vector.get_length(); ++bit)
        bits[bit] = vector.test(bit);
    return true;
}

// Parameters have a kind of their own in the scalar table, so parameter 40 and boolean setting 40
// do not meet.
bool CGA_INTERFACE::get_bool_param(const CDB_ATOM_NODE* atom, int param, bool* value) const
{
    return read_scalar(atom, CDB_ATOM_SETTING_BOOL_PARAM, CGA_TEST_BOOL_PARAM, param, value);
}

// The object is static: the pointer is never null and the caller must not delete it.
CGA_INTERFACE* cga_current_interface() { return &s_interface; }

namespace
{
// Reads as family 0 until cga_init_for is called; a later call replaces the family.
DEV_FAMILY_ENUM s_init_family = static_cast<DEV_FAMILY_ENUM>(0);
}

void cga_init_for(DEV_FAMILY_ENUM family) { s_init_family = family; }

DEV_FAMILY_ENUM cga_test_get_init_family() { return s_init_family; }

// Refusing an item twice is the same as once, and one clear lifts all refusals together.
void cga_test_refuse(CGA_TEST_ITEM_KIND kind, int item) { s_refused.insert({kind, item}); }

void cga_test_clear_refusals() { s_refused.clear(); }
