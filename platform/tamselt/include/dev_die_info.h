// The die of a device: the locations of its elements (by global id), the descriptions of its
// element kinds, and the descriptions of its routing switches.
//
// A location (DEV_LOCATION) has one integer component per DEV_LOCATION_ENUM value (X 13,
// Y 14, Z 15, the element's index at its place 1, ...); a component outside 0 ..
// DEV_LOCATION_MAX - 1 is never read or written: reading it answers DEV_ILLEGAL_INT_DATA.
// Die data is looked up by global id; an id without a location answers false, null or the
// empty name.  Like the rest of a device, the die never changes once made, so any thread
// may read it.
//
// The die's routing and placement graph (DYGR_DIE_INFO of scarlowe) is reached through
// get_dygr_die_info: it is the graph installed for the device (dev_test_set_dygr_die_info),
// or null when none is.
#pragma once

#include "tamselt_export.h"
#include "dev_data_record.h"
#include "dstr_enums.h"

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class DEV_BASIC_INFO;
class DEV_DEVICE_EDITOR;
class DYGR_DIE_INFO;

enum DEV_DIE_INFO_INT_DATA_ENUM : int
{
    DEV_DIE_INFO_INT_PHYS_IMPL_ENUM = 0,         // the physical implementation at a location
    DEV_DIE_INFO_INT_MAX = 16
};

// String items of a location (the names of its containers and sub-blocks, 11 and 13 among them).
enum DEV_DIE_INFO_STRING_DATA_ENUM : int
{
    DEV_DIE_INFO_STRING_MAX = 16
};

// Naming levels of a location's names: 1 names the location's container, 13 its sub-block.
enum DEV_LOCATION_NAME_LEVEL : int
{
    DEV_LOCATION_NAME_LEVEL_MAX = 16
};

enum DEV_ELEMENT_DESC_INT_DATA_ENUM : int
{
    DEV_ELEMENT_DESC_INT_MAX = 32
};

enum DEV_ELEMENT_DESC_BOOL_DATA_ENUM : int
{
    DEV_ELEMENT_DESC_BOOL_MAX = 32
};

enum DEV_ELEMENT_DESC_STRING_DATA_ENUM : int
{
    DEV_ELEMENT_DESC_STRING_LOC_PREFIX = 0,  // the prefix of the element's location names
    DEV_ELEMENT_DESC_STRING_MAX = 8
};

enum DEV_ROUTING_SWITCH_DESC_STRING_DATA_ENUM : int
{
    DEV_ROUTING_SWITCH_DESC_STRING_MAX = 8
};

class TAMSELT_EXPORT DEV_LOCATION
{
public:
    // Every component 0.
    DEV_LOCATION();
    int get_data(DEV_LOCATION_ENUM component) const;
    // False, and nothing changed, for a component outside the enumeration.
    bool set_data(DEV_LOCATION_ENUM component, int value);

    static bool is_valid_component(int component) { return component >= 0 && component < DEV_LOCATION_MAX; }

private:
    int m_data[DEV_LOCATION_MAX];
};

// Integer, boolean and string items of one kind of element; an item outside its enumeration,
// or one the description does not carry, is not valid (DEV_ILLEGAL_INT_DATA, false, "").
class TAMSELT_EXPORT DEV_ELEMENT_DESC
{
public:
    DEV_ELEMENT_ENUM get_element_enum() const { return m_element; }
    bool is_valid_int_enum(DEV_ELEMENT_DESC_INT_DATA_ENUM item) const;
    int get_int_data(DEV_ELEMENT_DESC_INT_DATA_ENUM item) const;
    bool is_valid_bool_enum(DEV_ELEMENT_DESC_BOOL_DATA_ENUM item) const;
    bool get_bool_data(DEV_ELEMENT_DESC_BOOL_DATA_ENUM item) const;
    bool is_valid_string_enum(DEV_ELEMENT_DESC_STRING_DATA_ENUM item) const;
    const std::string& get_string_data(DEV_ELEMENT_DESC_STRING_DATA_ENUM item) const;

private:
    friend class DEV_DEVICE_EDITOR;
    explicit DEV_ELEMENT_DESC(DEV_ELEMENT_ENUM element) : m_element(element) {}

    DEV_ELEMENT_ENUM m_element;
    DEV_DATA_RECORD m_data;
};

class TAMSELT_EXPORT DEV_DIE_INFO
{
public:
    virtual ~DEV_DIE_INFO() = default;
    // The routing and placement graph of the die; null when none is installed.
    virtual DYGR_DIE_INFO* get_dygr_die_info() const;
    // The location of a global id; false, `location` untouched, for an id without one.
    bool get_location(unsigned gid, DEV_LOCATION& location) const;
    // An integer item of a location; false, `value` untouched, when the location or the item
    // is missing.
    bool get_int_data(unsigned gid, DEV_DIE_INFO_INT_DATA_ENUM item, int* value) const;
    // A string item of a location, and the location's name at a naming level; false, `value`
    // untouched, when the location, the item or the name is missing.
    bool get_string_data(unsigned gid, DEV_DIE_INFO_STRING_DATA_ENUM item, std::string& value) const;
    bool get_location_name(unsigned gid, DEV_LOCATION_NAME_LEVEL level, std::string& name) const;
    // The kind of element at a global id (0 when none), its name ("" when none) and the
    // description of that kind (null when the die has none).
    DEV_ELEMENT_ENUM get_element_enum(unsigned gid) const;
    const std::string& get_element_name(unsigned gid) const;
    const DEV_ELEMENT_DESC* get_element_desc(unsigned gid) const;
    const DEV_ELEMENT_DESC* get_element_desc_by_enum(DEV_ELEMENT_ENUM element) const;
    // The elements of one kind, numbered 0 .. get_num_elements(kind) - 1 in ascending global-id
    // order: their count, and the global id of element `index` (-1 for an index outside them).
    int get_num_elements(DEV_ELEMENT_ENUM element) const;
    int get_global_id_of_element(DEV_ELEMENT_ENUM element, int index) const;
    // The internal index of a global id: the number of its element among the elements of its
    // kind (the inverse of get_global_id_of_element); -1 for an id without an element.
    int get_internal_index(unsigned gid) const;

private:
    friend class DEV_DEVICE_EDITOR;
    DEV_DIE_INFO() = default;
    const std::vector<unsigned>* elements_of(DEV_ELEMENT_ENUM element) const;

    // The sites lie in arrays in the order they were added, found through their global ids: a
    // table indexed by global id while the ids are about as many as the sites (as on a die,
    // where they run from 0), a hash for ids far beyond that.  What the phases read of every
    // atom's site (its element, its integer items) is kept apart from the names and texts, so
    // that a walk over many sites reads little memory.
    static constexpr std::uint32_t NO_SITE = 0xFFFFFFFFu;
    struct SITE_CORE
    {
        DEV_ELEMENT_ENUM element;
        std::uint32_t int_set;  // bit i: item i is set
        int ints[DEV_DIE_INFO_INT_MAX];
    };
    struct SITE
    {
        std::string name;
        DEV_LOCATION location;
        std::map<int, std::string> strings;
        std::map<int, std::string> names;  // by naming level
    };
    // The site of a global id; NO_SITE when there is none.
    std::uint32_t site_of(unsigned gid) const
    {
        if (gid < m_site_by_gid.size())
            return m_site_by_gid[gid];
        if (m_far_sites.empty())
            return NO_SITE;
        auto it = m_far_sites.find(gid);
        return it != m_far_sites.end() ? it->second : NO_SITE;
    }
    // The site of a global id, added (empty, element 0) when there is none; the bool tells
    // whether it was added.
    std::pair<std::uint32_t, bool> add_site(unsigned gid);

    std::vector<SITE_CORE> m_site_cores;
    std::vector<SITE> m_sites;
    std::vector<std::uint32_t> m_site_by_gid;            // NO_SITE where a gid has none
    std::unordered_map<unsigned, std::uint32_t> m_far_sites;  // gids at or past m_site_by_gid's end
    std::map<int, std::vector<unsigned>> m_gids_by_element;  // each list in ascending order
    std::map<int, DEV_ELEMENT_DESC> m_descs;
};

// The description of one routing switch: its string items (names, resistance coefficients).
class TAMSELT_EXPORT DEV_ROUTING_SWITCH_DESC
{
public:
    bool is_valid_string_enum(DEV_ROUTING_SWITCH_DESC_STRING_DATA_ENUM item) const;
    // "" for an item that is not valid.
    const std::string& get_string_data(DEV_ROUTING_SWITCH_DESC_STRING_DATA_ENUM item) const;

private:
    friend class DEV_DEVICE_EDITOR;
    friend class DEV_ROUTING_SWITCH_INFO;
    std::map<int, std::string> m_strings;
};

class TAMSELT_EXPORT DEV_ROUTING_SWITCH_INFO
{
public:
    // Null for a switch outside 0 .. DEV_ROUTING_SWITCH_END - 1 or without a description.
    const DEV_ROUTING_SWITCH_DESC* get_routing_switch_by_enum(DEV_ROUTING_SWITCH_ENUM routing_switch) const;
    // The switches come with the device: loading for the device's basic information succeeds
    // when that information is of this device's kind (any, when it is null) and changes nothing.
    bool load_data(DEV_DEVICE_ENUM device, const DEV_BASIC_INFO* basic_info) const;
    // One list per string item (0 .. DEV_ROUTING_SWITCH_DESC_STRING_MAX - 1), each with one
    // text per switch (0 .. DEV_ROUTING_SWITCH_END - 1), "" where the switch has none.
    std::vector<std::vector<std::string>> get_all_string_lists() const;

private:
    friend class DEV_DEVICE_EDITOR;
    std::map<int, DEV_ROUTING_SWITCH_DESC> m_switches;
};
