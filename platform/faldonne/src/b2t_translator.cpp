/*
 * Answers which netlist types an atom has, and keeps for each type a translator that supplies
 * settings, names and port maps. Data flows in two steps: b2t_set_translator stores a type's data,
 * then load_atom_translator builds the object that get_atom_translator hands out. All of it lives
 * in one process-wide state, so setting and resetting must not overlap with readers, as nothing
 * here takes a lock. The port map is a list in insertion order, with a hash index added once the
 * list outgrows a small size.
 */
#include "b2t_translator.h"

#include <algorithm>
#include <memory>
#include <cstddef>
#include <cstdint>

struct B2T_GENERIC_ATOM_TRANSLATOR::DATA
{
    B2T_TRANSLATOR_DATA test;
};

namespace
{
// The netlist types of atoms, asked once per atom of every annotation.  Each atom's record lies
// in the order its types were first set, and the types of all atoms share one list; open
// addressing on the atom's address finds an atom's record.  Annotations ask the atoms mostly in
// the order they were made, so each thread looks at the record after the one it found last
// before it looks the atom up: a walk over a netlist's atoms reads the records in order.
class ATOM_TYPES_TABLE
{
public:
    // Setting an atom again points its record at a new range appended to m_types; the old range
    // stays there unused until clear(). An atom first set with two types and then with three goes
    // from first 0, count 2 to first 2, count 3.
    void set(const CDB_ATOM_NODE* atom, const std::vector<TINFO_NETLIST_ENUM>& types)
    {
        // Growing must come before the slot is looked up, since it moves the slots. With 64 slots
        // the 32nd record still fits (2 * 32 = 64), while the next call finds 66 > 64 and doubles
        // the table. An empty table grows here too, so find_slot gets a usable mask.
        if (2 * (m_records.size() + 1) > m_slots.size())
            grow();
        SLOT& slot = m_slots[find_slot(atom)];
        if (slot.atom == nullptr) {
            slot = {atom, m_records.size()};
            m_records.push_back({atom, 0, 0});
        }
        RECORD& record = m_records[slot.record];
        // Read before the insert below, while the size is still the index where the new types will
        // start.
        record.first = m_types.size();
        record.count = types.size();
        m_types.insert(m_types.end(), types.begin(), types.end());
    }

    // Replaces `types` by the atom's types (none for an atom never set).
    void get(const CDB_ATOM_NODE* atom, std::vector<TINFO_NETLIST_ENUM>& types) const
    {
        const RECORD* record = find(atom);
        if (record == nullptr) {
            types.clear();
            return;
        }
        const auto first = m_types.begin() + static_cast<std::ptrdiff_t>(record->first);
        types.assign(first, first + static_cast<std::ptrdiff_t>(record->count));
    }

    void clear()
    {
        m_slots.clear();
        m_records.clear();
        m_types.clear();
    }

private:
    struct SLOT
    {
        const CDB_ATOM_NODE* atom = nullptr;
        std::size_t record = 0;
    };
    struct RECORD
    {
        const CDB_ATOM_NODE* atom;
        std::size_t first;
        std::size_t count;
    };

    // The atom's record, or null.  An atom has one record, so the record after the last one
    // this thread found is the atom's when it names the atom, whatever the table did since.
    const RECORD* find(const CDB_ATOM_NODE* atom) const
    {
        // The hint belongs to the thread, not to one table, so t_table records which table t_next
        // refers to.
        thread_local const ATOM_TYPES_TABLE* t_table = nullptr;
        thread_local std::size_t t_next = 0;
        std::size_t index = t_next;
        if (t_table != this || index >= m_records.size() || m_records[index].atom != atom) {
            // With no slots the mask in find_slot would wrap to all ones and index an empty
            // vector.
            if (m_slots.empty())
                return nullptr;
            const SLOT& slot = m_slots[find_slot(atom)];
            if (slot.atom == nullptr)
                return nullptr;
            index = slot.record;
        }
        t_table = this;
        // This may be one past the last record; the bounds test above then sends the next call to
        // the slots. A miss returns earlier and leaves the hint where it was.
        t_next = index + 1;
        return &m_records[index];
    }

    // The atom's slot, or the empty slot where it would go; the table is never full.
    std::size_t find_slot(const CDB_ATOM_NODE* atom) const
    {
        const std::size_t mask = m_slots.size() - 1;
        // The low four bits say little for aligned objects, so they are dropped: 0x1000 and 0x1010
        // start at slots 0 and 1 of 64.
        std::size_t i = (reinterpret_cast<std::uintptr_t>(atom) >> 4) & mask;
        while (m_slots[i].atom != nullptr && m_slots[i].atom != atom)
            i = (i + 1) & mask;
        return i;
    }

    void grow()
    {
        std::vector<SLOT> old(m_slots.empty() ? 64 : 2 * m_slots.size());
        // After the swap find_slot probes the new, empty array. Records don't move, so the record
        // numbers copied with the slots stay valid.
        old.swap(m_slots);
        for (const SLOT& slot : old)
            if (slot.atom != nullptr)
                m_slots[find_slot(slot.atom)] = slot;
    }

    std::vector<SLOT> m_slots;  // a power of two in size, at most half used
    std::vector<RECORD> m_records;
    std::vector<TINFO_NETLIST_ENUM> m_types;
};

struct STATE
{
    // Each loaded translator is built from a raw pointer into this map, so an entry here must
    // outlive the one of the same type in `loaded`.
    std::map<int, std::unique_ptr<B2T_GENERIC_ATOM_TRANSLATOR::DATA>> data;
    std::map<int, std::unique_ptr<B2T_GENERIC_ATOM_TRANSLATOR>> loaded;
    ATOM_TYPES_TABLE types;
};

// Never destroyed: the objects of callers that set atom types (a design's hard blocks clear
// theirs when it goes) may live until the process ends, after this library's statics are gone.
STATE& state()
{
    static STATE* s = new STATE;
    return *s;
}
}  // namespace

namespace
{
// U2B_PORT's equality, field by field through its inline accessors.
bool same_port(const U2B_PORT& a, const U2B_PORT& b)
{
    return a.get_id() == b.get_id() && a.get_port_meta_type() == b.get_port_meta_type() &&
           a.get_index() == b.get_index() && a.get_db_port() == b.get_db_port() &&
           a.get_re_port_type() == b.get_re_port_type();
}

// Hashes just the fields that same_port compares, plus the group, so that equal keys start probing
// at the same slot. A field added to one function needs a matching look at the other.
std::uint64_t port_hash(const U2B_PORT& port, int group)
{
    const DB_PORT_ID& db = port.get_db_port();
    std::uint64_t h = port.get_id();
    h = h * 0x9E3779B97F4A7C15ull + static_cast<std::uint32_t>(port.get_port_meta_type());
    h = h * 0x9E3779B97F4A7C15ull + static_cast<std::uint32_t>(port.get_index());
    // Packs three fields into one word. The 16-bit casts keep a negative value from spreading its
    // sign over its neighbours; enum 35 with index 2 gives 0x00230002 in the low half.
    h = h * 0x9E3779B97F4A7C15ull + (std::uint64_t{db.m_port_type} << 32 |
                                     std::uint64_t{static_cast<std::uint16_t>(db.m_port_enum)} << 16 |
                                     static_cast<std::uint16_t>(db.m_index));
    h = h * 0x9E3779B97F4A7C15ull + static_cast<std::uint32_t>(port.get_re_port_type());
    h = h * 0x9E3779B97F4A7C15ull + static_cast<std::uint32_t>(group);
    // Multiplication carries only upwards and the callers mask off the low bits, so the high bits
    // are folded down.
    return h ^ (h >> 29);
}
}  // namespace

// Leaves the slot array allocated and untouched: raising the generation makes each stamp in it out
// of date, which find() reads as an empty slot.
void B2T_PORT_MAP_DATA::clear()
{
    m_entries.clear();
    m_indexed = false;
    if (++m_generation == 0) {
        // The stamps wrapped: every slot forgets its entry for good.
        for (SLOT& slot : m_slots)
            slot.generation = 0;
        m_generation = 1;
    }
}

B2T_PORT_MAP_DATA::ENTRY* B2T_PORT_MAP_DATA::find(const U2B_PORT& logical, int group)
{
    if (!m_indexed) {
        for (ENTRY& e : m_entries)
            if (e.group == group && same_port(e.logical, logical))
                return &e;
        return nullptr;
    }
    const std::size_t mask = m_slots.size() - 1;
    // The probe ends at a slot from another generation; one exists because the index is kept at
    // most half full.
    for (std::size_t i = port_hash(logical, group) & mask;; i = (i + 1) & mask) {
        const SLOT& slot = m_slots[i];
        if (slot.generation != m_generation)
            return nullptr;
        ENTRY& e = m_entries[slot.entry - 1];
        if (e.group == group && same_port(e.logical, logical))
            return &e;
    }
}

// Doesn't look for an equal key, so the entry must not be indexed yet, and a free slot must exist.
void B2T_PORT_MAP_DATA::index_entry(std::size_t index)
{
    const ENTRY& e = m_entries[index];
    const std::size_t mask = m_slots.size() - 1;
    std::size_t i = port_hash(e.logical, e.group) & mask;
    while (m_slots[i].generation == m_generation)
        i = (i + 1) & mask;
    m_slots[i] = {m_generation, static_cast<std::uint32_t>(index + 1)};
}

void B2T_PORT_MAP_DATA::rebuild_index()
{
    std::size_t size = m_slots.empty() ? 4 * INDEXED_FROM : m_slots.size();
    // Doubling keeps the size a power of two, as the masks need, provided INDEXED_FROM is one.
    while (size < 2 * (m_entries.size() + 1))
        size *= 2;
    // Keeping the array when the size is unchanged is correct because that happens just on the
    // first indexing after clear(), when its stamps are all old. An index already in use comes
    // here only when it is too small, and so gets a new array.
    if (size != m_slots.size())
        m_slots.assign(size, SLOT{0, 0});  // generation 0 is never the map's
    m_indexed = true;
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        index_entry(i);
}

void B2T_PORT_MAP_DATA::add_mapping(std::uint64_t physical, const U2B_PORT& logical, int group)
{
    // A repeated logical port and group keeps its place in the list. The hash leaves out the
    // physical port, so the index needs no update.
    if (ENTRY* e = find(logical, group)) {
        e->physical = physical;
        return;
    }
    m_entries.push_back({physical, logical, group});
    if (m_indexed && 2 * (m_entries.size() + 1) <= m_slots.size())
        index_entry(m_entries.size() - 1);
    else if (m_entries.size() > INDEXED_FROM)
        rebuild_index();
}

std::vector<std::uint64_t> B2T_PORT_MAP_DATA::get_all_physical_ports() const
{
    std::vector<std::uint64_t> ports;
    get_all_physical_ports(ports);
    return ports;
}

// Gives each physical port once, in the order of its first entry. The search is quadratic in the
// number of distinct ports.
void B2T_PORT_MAP_DATA::get_all_physical_ports(std::vector<std::uint64_t>& ports) const
{
    ports.clear();
    ports.reserve(m_entries.size());
    for (const ENTRY& e : m_entries)
        if (std::find(ports.begin(), ports.end(), e.physical) == ports.end())
            ports.push_back(e.physical);
}

std::vector<U2B_PORT> B2T_PORT_MAP_DATA::get_all_logical_ports() const
{
    std::vector<U2B_PORT> ports;
    get_all_logical_ports(ports);
    return ports;
}

// Gives one port per entry, so a logical port mapped in two groups appears twice.
void B2T_PORT_MAP_DATA::get_all_logical_ports(std::vector<U2B_PORT>& ports) const
{
    ports.clear();
    ports.reserve(m_entries.size());
    for (const ENTRY& e : m_entries)
        ports.push_back(e.logical);
}

int B2T_PORT_MAP_DATA::number_logical_mappings(std::uint64_t physical, int group) const
{
    int n = 0;
    for (const ENTRY& e : m_entries)
        n += e.physical == physical && e.group == group ? 1 : 0;
    return n;
}

void B2T_PORT_MAP_DATA::get_logical_ports(std::uint64_t physical, std::vector<U2B_PORT>& ports, int group,
                                          unsigned atom_id) const
{
    ports.clear();
    for (const ENTRY& e : m_entries)
        if (e.physical == physical && e.group == group && (atom_id == B2T_ALL_ATOMS || e.logical.get_id() == atom_id))
            ports.push_back(e.logical);
}

// Ignores the group, so the earliest entry wins: with a port mapped to 5 in group 0 and then to 6
// in group 1, the answer is 5. The index can't serve this, as its hash includes the group.
std::uint64_t B2T_PORT_MAP_DATA::get_physical_port(const U2B_PORT& logical) const
{
    for (const ENTRY& e : m_entries)
        if (same_port(e.logical, logical))
            return e.physical;
    return B2T_NO_PHYSICAL_PORT;
}

bool B2T_GENERIC_ATOM_TRANSLATOR::get_settings(const U2B_ATOM_CONTENT&, const U2B_BCM_CONTENT*,
                                               std::vector<int>& setting_ids) const
{
    setting_ids.clear();
    if (!m_data->test.settings_ok)
        return false;
    setting_ids = m_data->test.setting_ids;
    return true;
}

// Adds to whatever the map already holds, so a caller reusing a map must clear it first. On
// failure the map is unchanged.
bool B2T_GENERIC_ATOM_TRANSLATOR::get_port_map(const U2B_ATOM_CONTENT& atoms, const U2B_BCM_CONTENT*,
                                               B2T_PORT_MAP_DATA& map) const
{
    const B2T_TRANSLATOR_DATA& test = m_data->test;
    if (!test.port_map_ok)
        return false;
    map.m_entries.reserve(test.port_map.size());
    for (const auto& m : test.port_map) {
        if (!test.atom_ports_by_position || m.logical.get_port_meta_type() != U2B_PORT_TYPE_ATOM_PORT) {
            map.add_mapping(m.physical, m.logical, m.group);
            continue;
        }
        // Here the atom id of the stored port is a position in `atoms`: position 1 in a block
        // whose atoms have ids 12 and 15 becomes a port of atom 15. Positions past the end of the
        // block are dropped without failing the call.
        const unsigned position = m.logical.get_atom_id();
        if (position < atoms.size())
            map.add_mapping(m.physical, U2B_PORT(static_cast<unsigned>(atoms[position]->get_id()), m.logical.get_db_port()),
                            m.group);
    }
    return true;
}

bool B2T_GENERIC_ATOM_TRANSLATOR::get_physical_port_name(std::uint64_t port, std::string& name) const
{
    const auto it = m_data->test.port_names.find(port);
    if (it == m_data->test.port_names.end())
        return false;
    name = it->second;
    return true;
}

// Setting ids index the list of names, so three names accept ids 0 to 2. On failure `name` is
// unchanged.
bool B2T_GENERIC_ATOM_TRANSLATOR::get_setting_name(int setting_id, std::string& name) const
{
    const auto& names = m_data->test.setting_names;
    if (setting_id < 0 || setting_id >= static_cast<int>(names.size()))
        return false;
    name = names[static_cast<std::size_t>(setting_id)];
    return true;
}

B2T_GENERIC_TRANSLATOR_MANAGER* B2T_GENERIC_TRANSLATOR_MANAGER::get_translator_manager()
{
    static B2T_GENERIC_TRANSLATOR_MANAGER manager;
    return &manager;
}

std::vector<TINFO_NETLIST_ENUM> B2T_GENERIC_TRANSLATOR_MANAGER::get_bcm_ip_type(const CDB_ATOM_NODE* atom) const
{
    std::vector<TINFO_NETLIST_ENUM> types;
    state().types.get(atom, types);
    return types;
}

void B2T_GENERIC_TRANSLATOR_MANAGER::get_bcm_ip_type(const CDB_ATOM_NODE* atom,
                                                     std::vector<TINFO_NETLIST_ENUM>& types) const
{
    state().types.get(atom, types);
}

bool B2T_GENERIC_TRANSLATOR_MANAGER::load_atom_translator(TINFO_NETLIST_ENUM type)
{
    const auto it = state().data.find(type);
    if (it == state().data.end())
        return false;
    auto& loaded = state().loaded[type];
    // A repeated load keeps the existing object, so pointers handed out before stay valid.
    if (!loaded)
        loaded = std::make_unique<B2T_GENERIC_ATOM_TRANSLATOR>(it->second.get());
    return true;
}

// Null until the type has been loaded. The state owns the object, and the pointer ends with the
// next b2t_set_translator for that type or a reset.
B2T_GENERIC_ATOM_TRANSLATOR* B2T_GENERIC_TRANSLATOR_MANAGER::get_atom_translator(TINFO_NETLIST_ENUM type)
{
    const auto it = state().loaded.find(type);
    return it != state().loaded.end() ? it->second.get() : nullptr;
}

void b2t_set_translator(TINFO_NETLIST_ENUM type, const B2T_TRANSLATOR_DATA& translator)
{
    // The loaded translator goes first because it points at the data replaced below; the type must
    // be loaded again afterwards.
    state().loaded.erase(type);
    auto data = std::make_unique<B2T_GENERIC_ATOM_TRANSLATOR::DATA>();
    data->test = translator;
    state().data[type] = std::move(data);
}

void b2t_set_atom_types(const CDB_ATOM_NODE* atom, const std::vector<TINFO_NETLIST_ENUM>& types)
{
    state().types.set(atom, types);
}

void b2t_test_reset()
{
    state().loaded.clear();
    state().data.clear();
    state().types.clear();
}
