// Hard-block port translators: for a hard block's netlist type, the settings that its atoms
// configure and the map between the block's 64-bit physical timing ports and the logical
// ports of its atoms (group 0) and routing elements (group 1).
//
// The translators and the netlist types of atoms come from the caller (b2t_set_translator,
// b2t_set_atom_types below: a compilation's stand-in, a generated design, a test).  The
// manager is a single instance; its translators live as long as it.  Threads: the questions
// (get_bcm_ip_type, get_atom_translator, a translator's answers, a port map's lookups) only read
// and may come from several threads at once, without a lock, while no thread loads a
// translator or changes what the test set; those changes go one thread at a time.
#pragma once

#include "bcm_timing.h"
#include "u2b_netlist.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#define FALDONNE_EXPORT __attribute__((visibility("default")))

constexpr unsigned B2T_ALL_ATOMS = 4294967295u;
constexpr std::uint64_t B2T_NO_PHYSICAL_PORT = ~std::uint64_t(0);

// Map between physical ports and logical ports, both ways.
//
// Cost: add_mapping takes constant time (amortised): a map of more than INDEXED_FROM entries
// finds a (logical port, group) through an index beside its entries; a smaller one looks at its
// few entries.  clear() keeps the entries' and the index's memory, so a caller that maps many
// blocks through one map allocates nothing once it has mapped its largest block.
class FALDONNE_EXPORT B2T_PORT_MAP_DATA
{
public:
    // Maps a physical port to a logical port of a group (0 atom ports, 1 routing-element
    // ports).  A (logical port, group) maps to one physical port; mapping it again moves it and
    // keeps its place in mapping order.
    void add_mapping(std::uint64_t physical, const U2B_PORT& logical, int group);
    // Empties the map; its memory stays for the next map (a caller asking many blocks keeps one).
    void clear();
    // Physical ports in first-mapped order.
    std::vector<std::uint64_t> get_all_physical_ports() const;
    // The same into `ports` (replaced), so that a caller asking many maps keeps one vector.
    void get_all_physical_ports(std::vector<std::uint64_t>& ports) const;
    // Logical ports of both groups in mapping order.
    std::vector<U2B_PORT> get_all_logical_ports() const;
    // The same into `ports` (replaced).
    void get_all_logical_ports(std::vector<U2B_PORT>& ports) const;
    int number_logical_mappings(std::uint64_t physical, int group) const;
    // Replaces `ports` by the port's logical ports of a group, of one atom (by id) or of all
    // (B2T_ALL_ATOMS).
    void get_logical_ports(std::uint64_t physical, std::vector<U2B_PORT>& ports, int group,
                           unsigned atom_id = B2T_ALL_ATOMS) const;
    // The physical port of a logical port; B2T_NO_PHYSICAL_PORT when it has none.
    std::uint64_t get_physical_port(const U2B_PORT& logical) const;

private:
    friend class B2T_GENERIC_ATOM_TRANSLATOR;  // fills a map in one allocation
    struct ENTRY
    {
        std::uint64_t physical;
        U2B_PORT logical;
        int group;
    };
    static constexpr std::size_t INDEXED_FROM = 16;
    // A slot of the index: the entry's place + 1 (0: empty), valid in the slot's generation only.
    struct SLOT
    {
        std::uint32_t generation;
        std::uint32_t entry;
    };
    // The entry of (logical, group), or null.
    ENTRY* find(const U2B_PORT& logical, int group);
    // Puts entry `index` in the index (the index has room).
    void index_entry(std::size_t index);
    // Rebuilds the index over every entry, at least twice their number in size.
    void rebuild_index();
    std::vector<ENTRY> m_entries;
    std::vector<SLOT> m_slots;  // a power of two in size, at most half used; empty below INDEXED_FROM
    std::uint32_t m_generation = 1;  // the slots of the current map; older ones count as empty
    bool m_indexed = false;
};

class FALDONNE_EXPORT B2T_GENERIC_ATOM_TRANSLATOR
{
public:
    struct DATA;
    explicit B2T_GENERIC_ATOM_TRANSLATOR(const DATA* data) : m_data(data) {}

    // The settings the block's atoms configure; false when the translator cannot tell.
    bool get_settings(const U2B_ATOM_CONTENT& atoms, const U2B_BCM_CONTENT* content, std::vector<int>& setting_ids) const;
    // The block's port map; false when the translator cannot tell.
    bool get_port_map(const U2B_ATOM_CONTENT& atoms, const U2B_BCM_CONTENT* content, B2T_PORT_MAP_DATA& map) const;
    bool get_physical_port_name(std::uint64_t port, std::string& name) const;
    bool get_setting_name(int setting_id, std::string& name) const;

private:
    const DATA* m_data;
};

class FALDONNE_EXPORT B2T_GENERIC_TRANSLATOR_MANAGER
{
public:
    static B2T_GENERIC_TRANSLATOR_MANAGER* get_translator_manager();
    // The netlist types of an atom, possibly none.
    std::vector<TINFO_NETLIST_ENUM> get_bcm_ip_type(const CDB_ATOM_NODE* atom) const;
    // The same into `types` (replaced), so that a caller asking many atoms keeps one vector.
    void get_bcm_ip_type(const CDB_ATOM_NODE* atom, std::vector<TINFO_NETLIST_ENUM>& types) const;
    // Loads the translator of a type; false when there is none.
    bool load_atom_translator(TINFO_NETLIST_ENUM type);
    // The loaded translator of a type, or null.
    B2T_GENERIC_ATOM_TRANSLATOR* get_atom_translator(TINFO_NETLIST_ENUM type);
};

// ---- The translators' data, as a caller provides it ----------------------------------------------

struct B2T_TRANSLATOR_DATA
{
    bool settings_ok = true;
    std::vector<int> setting_ids;
    std::vector<std::string> setting_names;  // by id
    bool port_map_ok = true;
    struct MAPPING
    {
        std::uint64_t physical;
        U2B_PORT logical;
        int group;
    };
    std::vector<MAPPING> port_map;
    // With it, the id of an atom port of `port_map` is the position of its atom among the
    // block's atoms, so that one translator maps every block of its type alike; a position
    // past the block's last atom leaves the port out.
    bool atom_ports_by_position = false;
    std::map<std::uint64_t, std::string> port_names;
};

// The translator of a netlist type, replacing the type's earlier one: a translator loaded
// before is deleted, so a caller sets a type's translator before any annotator takes it.
FALDONNE_EXPORT void b2t_set_translator(TINFO_NETLIST_ENUM type, const B2T_TRANSLATOR_DATA& translator);
// The netlist types of an atom (replacing its earlier ones; empty: none).  Atoms are known by
// their address: a caller clears an atom's types before the atom is deleted.
FALDONNE_EXPORT void b2t_set_atom_types(const CDB_ATOM_NODE* atom, const std::vector<TINFO_NETLIST_ENUM>& types);

// ---- Test interface (not for library code); the tests name the calls above by these names too --

using B2T_TEST_TRANSLATOR = B2T_TRANSLATOR_DATA;
inline void b2t_test_set_translator(TINFO_NETLIST_ENUM type, const B2T_TEST_TRANSLATOR& translator)
{
    b2t_set_translator(type, translator);
}
inline void b2t_test_set_atom_types(const CDB_ATOM_NODE* atom, const std::vector<TINFO_NETLIST_ENUM>& types)
{
    b2t_set_atom_types(atom, types);
}
// Forgets every translator and every atom's types.
FALDONNE_EXPORT void b2t_test_reset();
