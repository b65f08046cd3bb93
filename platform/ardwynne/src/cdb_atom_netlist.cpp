/*
 * Builds, edits, walks and serialises netlists of atoms whose output terms drive input terms. A
 * connection is held at both ends: the input keeps its source and its position in that source's
 * fan-out list, so edits go through insert_fanout and set_connect_state, which keep the two in
 * step. A netlist finds atoms by id and leaves an empty slot where one was deleted. Edits raise a
 * process-wide change count, and settings handed out for writing are also covered by a
 * fingerprint. Atoms live in the netlist's slabs or on the heap, and their destruction follows
 * that choice.
 */
#include "cdb_atom_netlist.h"

#include <atomic>

#include "ardwynne_internal_error.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <new>
#include <set>
#include <string>

// ---------------------------------------------------------------------------
// Terms

bool CDB_ATOM_ITERM::is_connected(int) const
{
    // A tie to VCC or GND counts as a connection, although get_source then returns null.
    return m_source != nullptr || m_tie != TIE_NONE;
}

CDB_ATOM_OTERM* CDB_ATOM_ITERM::get_source(int) const { return m_source; }

// Continues the walk begun by get_first_fanout; the stored position gives the next entry without a
// search, and null ends the walk. Fetch the next input before disconnecting this one, because
// leave_source clears its source and position.
CDB_ATOM_ITERM* CDB_ATOM_ITERM::get_next_fanout(int) const
{
    if (m_source == nullptr)
        return nullptr;
    const size_t next = static_cast<size_t>(m_fanout_index) + 1;
    return next < m_source->m_fanouts.size() ? m_source->m_fanouts[next] : nullptr;
}

CDB_ATOM_ITERM* CDB_ATOM_OTERM::get_first_fanout(int) const
{
    return m_fanouts.empty() ? nullptr : m_fanouts.front();
}

int CDB_ATOM_OTERM::get_num_fanouts(int) const { return static_cast<int>(m_fanouts.size()); }

// An input tied to GND and inverted reads as 1, just like one tied to VCC and not inverted. An
// input driven by a source has no tie, so it gives false.
bool CDB_ATOM_ITERM::is_logical_vcc() const
{
    return (m_tie == TIE_VCC && !m_inverted) || (m_tie == TIE_GND && m_inverted);
}

// Returns -1 when the chain type has no index. The lookup uses find so that asking does not add an
// entry, which append_content would then write out.
int CDB_ATOM_ITERM::get_delay_chain_index(int chain_type) const
{
    auto it = m_delay_chain_index.find(chain_type);
    return it == m_delay_chain_index.end() ? -1 : it->second;
}

bool CDB_ATOM_ITERM::is_connected_to_delay_chain(int chain_type) const
{
    auto it = m_delay_chain_connected.find(chain_type);
    return it != m_delay_chain_connected.end() && it->second;
}

// Takes the input out of its source's fan-out list, keeping the positions of the later
// fan-outs right.
namespace
{
std::atomic<std::uint64_t> s_design_change_count{0};
}  // namespace

std::uint64_t cdb_design_change_count()
{
    return s_design_change_count.load(std::memory_order_acquire);
}

// One edit may count more than once: insert_fanout on an input that already has a source counts
// three times, in leave_source, in set_connect_state and in itself. Compare two readings for
// equality only; the size of the difference has no meaning.
void cdb_count_design_change()
{
    s_design_change_count.fetch_add(1, std::memory_order_acq_rel);
}

namespace
{
// The settings handed out for writing, by the atom that holds them (removed with the atom).  A
// table that atoms of any lifetime touch, so it outlives them.
struct CDB_WRITABLE_SETTINGS
{
    // Guards the set. The fingerprint holds it while reading the settings, so the destructor of a
    // listed atom waits until that is done.
    std::mutex lock;
    std::set<const CDB_ATOM_NODE*> atoms;
};

CDB_WRITABLE_SETTINGS& writable_settings()
{
    // Allocated once and not deleted, so an atom destroyed during static destruction can still
    // take itself out of the table.
    static CDB_WRITABLE_SETTINGS* table = new CDB_WRITABLE_SETTINGS;
    return *table;
}

// Folds the writer's bytes into the hash that context points to. The running value carries over
// from call to call, so the result does not depend on how the bytes are split into blocks.
void fingerprint_block(void* context, const char* bytes, std::size_t size)
{
    std::uint64_t& hash = *static_cast<std::uint64_t*>(context);
    for (std::size_t i = 0; i < size; ++i)
        hash = (hash ^ static_cast<unsigned char>(bytes[i])) * 1099511628211ull;
}
}  // namespace

// Lets a caller notice writes made through references from get_settings after that call was
// counted. Atom addresses go into the hash, so a value can be compared only with others taken in
// the same process.
std::uint64_t cdb_writable_settings_fingerprint()
{
    CDB_WRITABLE_SETTINGS& table = writable_settings();
    const std::lock_guard<std::mutex> hold(table.lock);
    std::uint64_t hash = 14695981039346656037ull;
    {
        // The inner scope ends the writer before the hash is returned, so whatever it passes on at
        // its end is still included.
        CDB_CONTENT_WRITER out(&fingerprint_block, &hash);
        out.put(static_cast<std::int64_t>(table.atoms.size()));
        for (const CDB_ATOM_NODE* atom : table.atoms) {
            out.put(static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(atom)));
            atom->get_settings().append_content(out);
        }
    }
    return hash;
}

// Erases by the stored position and keeps the order of the rest. If b leaves the list a, b, c,
// then c moves from position 2 to 1. The tie is not touched; set_connect_state takes care of that.
void CDB_ATOM_ITERM::leave_source()
{
    if (m_source == nullptr)
        return;
    cdb_count_design_change();
    std::vector<CDB_ATOM_ITERM*>& fanouts = m_source->m_fanouts;
    const size_t at = static_cast<size_t>(m_fanout_index);
    ARDWYNNE_ASSERT(at < fanouts.size() && fanouts[at] == this);
    fanouts.erase(fanouts.begin() + static_cast<std::ptrdiff_t>(at));
    for (size_t i = at; i < fanouts.size(); ++i)
        fanouts[i]->m_fanout_index = static_cast<int>(i);
    m_source = nullptr;
    m_fanout_index = -1;
}

void CDB_ATOM_ITERM::set_connect_state(CONNECT_STATE state)
{
    ARDWYNNE_ASSERT(state == VCC || state == GND || state == DISCONNECT);
    // Leaving the source first means that an input never holds both a source and a tie.
    // insert_fanout relies on this by passing DISCONNECT before it attaches the input.
    leave_source();
    m_tie = state == VCC ? TIE_VCC : state == GND ? TIE_GND : TIE_NONE;
    cdb_count_design_change();
}

void CDB_ATOM_ITERM::set_usage(DB_INPUT_PORT_TYPE usage)
{
    // The upper bound is inclusive because the maximum itself stands for no usage. A port, by
    // contrast, must lie below it.
    ARDWYNNE_ASSERT(usage >= 0 && usage <= DB_MAX_INPUT_PORT_TYPE);
    m_usage = usage;
    cdb_count_design_change();
}

void CDB_ATOM_ITERM::set_port_type(DB_INPUT_PORT_TYPE port)
{
    ARDWYNNE_ASSERT(port >= 0 && port < DB_MAX_INPUT_PORT_TYPE);
    if (port == m_port)
        return;
    // Port and literal together identify an input within its atom. With a duplicate pair,
    // get_input_term_by_type would find only the first of the two.
    ARDWYNNE_ASSERT(m_node->get_input_term_by_type(port, m_literal) == nullptr);
    cdb_count_design_change();
    // The index holds a copy of each input's key. If the entry kept the old key, lookups would
    // still find this input under its former port and miss it under the new one.
    for (std::size_t i = 0; i < m_node->m_iterms.size(); ++i)
        if (m_node->m_iterm_index[i].term == this)
            m_node->m_iterm_index[i].key = CDB_ATOM_NODE::iterm_key(port, m_literal);
    m_port = port;
}

void CDB_ATOM_ITERM::set_global(unsigned global_type)
{
    // A value beyond the mask would spill into the other flag bits, which the next statement is
    // meant to preserve.
    ARDWYNNE_ASSERT(global_type <= CDB_ATOM_ITERM_GLOBAL_CLOCK_MASK);
    m_flags = (m_flags & ~CDB_ATOM_ITERM_GLOBAL_CLOCK_MASK) | global_type;
    cdb_count_design_change();
}

void CDB_ATOM_ITERM::set_inverted(bool inverted)
{
    m_inverted = inverted;
    cdb_count_design_change();
}

void CDB_ATOM_ITERM::set_delay_chain_index(int chain_type, int index)
{
    m_delay_chain_index[chain_type] = index;
    cdb_count_design_change();
}

void CDB_ATOM_ITERM::set_connected_to_delay_chain(int chain_type, bool connected)
{
    m_delay_chain_connected[chain_type] = connected;
    cdb_count_design_change();
}

// Copies the usage, flags, inversion and delay chain data. The port and literal stay as they were
// constructed, and the source and tie are not copied, so the clone must be connected separately.
void CDB_ATOM_ITERM::initialize_clone(const CDB_ATOM_ITERM& source)
{
    m_usage = source.m_usage;
    m_flags = source.m_flags;
    m_inverted = source.m_inverted;
    m_delay_chain_index = source.m_delay_chain_index;
    m_delay_chain_connected = source.m_delay_chain_connected;
    cdb_count_design_change();
}

const HDB_INSTANCE_NAME& CDB_ATOM_OTERM::get_instance_name() const
{
    // An output without a name of its own goes by the name of its atom, so renaming the atom
    // changes what is returned here.
    return m_named ? m_name : m_node->get_instance_name();
}

void CDB_ATOM_OTERM::set_instance_name(const HDB_INSTANCE_NAME& name)
{
    m_name = name;
    m_named = true;
    cdb_count_design_change();
}

// Makes this output the source of the input, replacing any earlier source or tie. Both atoms must
// already be in the same netlist; an atom fresh from the factory has to go through add_node first.
void CDB_ATOM_OTERM::insert_fanout(CDB_ATOM_ITERM* iterm)
{
    ARDWYNNE_ASSERT(iterm != nullptr);
    ARDWYNNE_ASSERT(iterm->m_node->get_netlist() == m_node->get_netlist() && m_node->get_netlist() != nullptr);
    // Must come before the position is taken: if the input already hangs on this output, it is
    // removed first and then goes to the end of the shortened list.
    iterm->set_connect_state(CDB_ATOM_ITERM::DISCONNECT);
    cdb_count_design_change();
    iterm->m_source = this;
    iterm->m_fanout_index = static_cast<int>(m_fanouts.size());
    m_fanouts.push_back(iterm);
}

// Accepts null and answers false, so the result of a term lookup can be passed in directly.
bool cdb_is_connected(const CDB_ATOM_ITERM* iterm, int mode)
{
    return iterm != nullptr && iterm->is_connected(mode);
}

bool cdb_is_connected(const CDB_ATOM_OTERM* oterm, int mode)
{
    return oterm != nullptr && oterm->is_connected(mode);
}

// ---------------------------------------------------------------------------
// Settings

void CDB_ATOM_SETTINGS::set(CDB_ATOM_SETTING_KIND kind, int number, std::uint32_t value)
{
    cdb_count_design_change();
    // Kept as an index rather than a pointer, because the scalars may move from the inline array
    // to the heap below. An equal kind and number at this place means overwrite; otherwise it is
    // where the new entry goes.
    const std::size_t at = static_cast<std::size_t>(position(kind, number) - scalars());
    if (at < m_count && scalars()[at].kind == kind && scalars()[at].number == number)
    {
        (m_count <= INLINE_SCALARS ? m_inline[at] : m_heap[at]).value = value;
        return;
    }
    const SCALAR added{number, kind, value};
    if (m_count < INLINE_SCALARS)
    {
        // Shifts from the end so that no entry is overwritten before it has been copied.
        for (std::size_t i = m_count; i > at; --i)
            m_inline[i] = m_inline[i - 1];
        m_inline[at] = added;
    }
    else
    {
        // The inline array is full, so its entries move to the heap once, before the new one is
        // inserted. From then on m_count exceeds INLINE_SCALARS and the heap holds all the
        // scalars.
        if (m_count == INLINE_SCALARS)
            m_heap.assign(m_inline, m_inline + INLINE_SCALARS);
        m_heap.insert(m_heap.begin() + static_cast<std::ptrdiff_t>(at), added);
    }
    ++m_count;
}

// ---------------------------------------------------------------------------
// Atoms

CDB_ATOM_NODE::CDB_ATOM_NODE(CDB_ATOM_NETLIST* netlist, int id, CDB_ATOM_TYPE type)
    : m_netlist(netlist), m_id(id), m_type(type), m_short_index(static_cast<std::uint16_t>(id))
{
}

// Makes an atom that belongs to no netlist. The null netlist and id -1 are what add_node checks
// before it takes the atom in.
CDB_ATOM_NODE::CDB_ATOM_NODE(CDB_ATOM_TYPE type, bool synthesized)
    : m_netlist(nullptr), m_id(-1), m_type(type), m_kinds(cdb_default_atom_kinds(type)), m_synthesized(synthesized)
{
    ARDWYNNE_ASSERT(type >= 0 && type < CDB_ATOM_TYPE_MAX);
    ++s_next_id;
}

unsigned CDB_ATOM_NODE::s_next_id = 0;

CDB_ATOM_NODE::~CDB_ATOM_NODE()
{
    // Without this removal the fingerprint would later read the settings of a destroyed atom. The
    // flag spares atoms whose settings were never handed out from taking the lock.
    if (m_settings_handed_out) {
        CDB_WRITABLE_SETTINGS& table = writable_settings();
        const std::lock_guard<std::mutex> hold(table.lock);
        table.atoms.erase(this);
    }
    // Terms in the netlist's storage are only destroyed; their memory goes with the netlist's.
    if (!m_stored)
        ::operator delete(m_iterm_index);
    else
    {
        // Releasing first keeps unique_ptr from calling delete on memory that belongs to the
        // netlist's slabs; only the destructor is run.
        for (std::unique_ptr<CDB_ATOM_ITERM>& t : m_iterms)
            t.release()->~CDB_ATOM_ITERM();
        for (std::unique_ptr<CDB_ATOM_OTERM>& t : m_oterms)
            t.release()->~CDB_ATOM_OTERM();
    }
}

DEV_FAMILY_ENUM CDB_ATOM_NODE::get_device_family() const
{
    return m_netlist != nullptr ? m_netlist->get_device_family() : static_cast<DEV_FAMILY_ENUM>(0);
}

bool CDB_ATOM_NODE::has_kind(CDB_ATOM_KIND kind) const
{
    // The range test comes first because shifting by a negative count, or by 64 or more, is
    // undefined.
    return kind >= 0 && kind < CDB_ATOM_KIND_MAX && (m_kinds & (std::uint64_t{1} << kind)) != 0;
}

bool CDB_ATOM_NODE::test_bit(int bit) const
{
    return bit >= 0 && static_cast<size_t>(bit) < m_bits.size() && m_bits[static_cast<size_t>(bit)];
}

// A bit in range is legal unless the atom's rare data lists it as illegal; an atom without rare
// data allows them all.
bool CDB_ATOM_NODE::bit_is_legal(int bit) const
{
    if (bit < 0 || bit >= CDB_ATOM_BITS_MAX)
        return false;
    if (m_rare == nullptr)
        return true;
    for (int illegal : m_rare->illegal_bits)
    {
        if (illegal == bit)
            return false;
    }
    return true;
}

// An entry set on the atom itself takes precedence over the one that its netlist finds at the top
// of the hierarchy.
CDB_CHIP_DB_ENTRY* CDB_ATOM_NODE::get_chip_db_entry() const
{
    if (m_chip != nullptr)
        return m_chip;
    return m_netlist != nullptr ? m_netlist->get_chip_db_entry() : nullptr;
}

// A pin is an input when one of its outputs drives something, and an output when one of its inputs
// has a source. A pin with both answers true to both; an unconnected one answers false to both.
bool CDB_ATOM_NODE::is_input() const
{
    if (!is_pin())
        return false;
    for (const std::unique_ptr<CDB_ATOM_OTERM>& t : m_oterms)
    {
        if (!t->m_fanouts.empty())
            return true;
    }
    return false;
}

bool CDB_ATOM_NODE::is_output() const
{
    if (!is_pin())
        return false;
    for (const std::unique_ptr<CDB_ATOM_ITERM>& t : m_iterms)
    {
        // Only a real source counts here; an input tied to VCC or GND does not make the pin an
        // output.
        if (t->m_source != nullptr)
            return true;
    }
    return false;
}

int CDB_ATOM_NODE::get_number_of_fanout(int mode) const
{
    int count = 0;
    for (const std::unique_ptr<CDB_ATOM_OTERM>& t : m_oterms)
        count += t->get_num_fanouts(mode);
    return count;
}

CDB_ATOM_HULM_LCELL_COMB* CDB_ATOM_NODE::cast_to_hulm_lcell_comb()
{
    return dynamic_cast<CDB_ATOM_HULM_LCELL_COMB*>(this);
}

CDB_ATOM_ITERM* CDB_ATOM_NODE::get_input_term(int index) const
{
    return index >= 0 && index < get_input_count() ? m_iterms[static_cast<size_t>(index)].get() : nullptr;
}

CDB_ATOM_OTERM* CDB_ATOM_NODE::get_output_term(int index) const
{
    return index >= 0 && index < get_output_count() ? m_oterms[static_cast<size_t>(index)].get() : nullptr;
}

// Prefers the first output that was given its own name, then the first output of all; null if the
// atom has none.
CDB_ATOM_OTERM* CDB_ATOM_NODE::get_preferred_oterm() const
{
    for (const std::unique_ptr<CDB_ATOM_OTERM>& t : m_oterms)
    {
        if (t->m_named)
            return t.get();
    }
    return m_oterms.empty() ? nullptr : m_oterms.front().get();
}

// Must be called exactly once, and before set_instance_name, set_hierarchy and set_chip_db_entry,
// which assert that it was.
void CDB_ATOM_NODE::create_atom_info()
{
    ARDWYNNE_ASSERT(!m_has_info);
    m_has_info = true;
    cdb_count_design_change();
}

// Each call counts as a change, but the caller may keep the reference and write through it later.
// Registering the atom lets the fingerprint cover those later writes.
CDB_ATOM_SETTINGS& CDB_ATOM_NODE::get_settings()
{
    if (!m_settings_handed_out) {
        CDB_WRITABLE_SETTINGS& table = writable_settings();
        const std::lock_guard<std::mutex> hold(table.lock);
        table.atoms.insert(this);
        m_settings_handed_out = true;
    }
    cdb_count_design_change();
    return m_settings;
}

void CDB_ATOM_NODE::set_attribute(int key, int value)
{
    rare().attributes[key] = value;
    cdb_count_design_change();
}

void CDB_ATOM_NODE::set_instance_name(const HDB_INSTANCE_NAME& name)
{
    ARDWYNNE_ASSERT(m_has_info);
    m_instance_name = name;
    cdb_count_design_change();
}

void CDB_ATOM_NODE::set_hierarchy(const HDB_INSTANCE_NAME& hierarchy)
{
    ARDWYNNE_ASSERT(m_has_info);
    m_hierarchy = hierarchy;
    cdb_count_design_change();
}

void CDB_ATOM_NODE::set_chip_db_entry(CDB_CHIP_DB_ENTRY* chip)
{
    ARDWYNNE_ASSERT(m_has_info);
    m_chip = chip;
    cdb_count_design_change();
}

void CDB_ATOM_NODE::set_location(int location_index, DEV_ELEMENT_ENUM element)
{
    ARDWYNNE_ASSERT(location_index >= -1);
    m_location_index = location_index;
    m_location_element = element;
    cdb_count_design_change();
    // Comes last because the hook may read the location just stored. add_node clears a location
    // without calling it.
    location_set();
}

void CDB_ATOM_NODE::set_mode(DEV_PHYS_IMPL_ENUM mode)
{
    m_physical_implementation = mode;
    cdb_count_design_change();
}

void CDB_ATOM_NODE::set_bit(int bit, bool on)
{
    ARDWYNNE_ASSERT(bit >= 0 && bit < CDB_ATOM_BITS_MAX);
    // The vector grows even when the bit is being cleared: set_bit(40, false) on an empty one
    // leaves 41 clear bits. append_content trims such a tail, so it does not show in the record.
    if (static_cast<size_t>(bit) >= m_bits.size())
        m_bits.resize(static_cast<size_t>(bit) + 1);
    m_bits[static_cast<size_t>(bit)] = on;
    cdb_count_design_change();
}

CDB_ATOM_ITERM* CDB_ATOM_NODE::create_iterm_if_necessary(DB_INPUT_PORT_TYPE port, int literal)
{
    ARDWYNNE_ASSERT(port >= 0 && port < DB_MAX_INPUT_PORT_TYPE && literal >= 0);
    if (CDB_ATOM_ITERM* existing = get_input_term_by_type(port, literal))
        return existing;
    return append_iterm(port, literal);
}

// Room for what the atom owns: in the netlist's storage for a stored atom, else from the heap
// (freed by delete, or ::operator delete for the input index).
void* CDB_ATOM_NODE::room_for(std::size_t size, std::size_t align)
{
    return m_stored ? m_netlist->m_storage.allocate(size, align) : ::operator new(size);
}

// Adds the input without looking for a duplicate; create_iterm_if_necessary does that first.
// m_iterm_index runs parallel to m_iterms, so entry i of both describes the same input.
CDB_ATOM_ITERM* CDB_ATOM_NODE::append_iterm(DB_INPUT_PORT_TYPE port, int literal)
{
    const std::size_t count = m_iterms.size();
    if (count == m_iterm_room)
    {
        // Room goes 4, 8, 16 and so on. A stored atom leaves its old array behind in the slab,
        // since slab memory is not given back piece by piece; a heap atom frees it.
        const std::uint32_t room = m_iterm_room == 0 ? 4 : 2 * m_iterm_room;
        auto* index = static_cast<ITERM_KEY*>(room_for(room * sizeof(ITERM_KEY), alignof(ITERM_KEY)));
        std::copy_n(m_iterm_index, count, index);
        if (!m_stored)
            ::operator delete(m_iterm_index);
        m_iterm_index = index;
        m_iterm_room = room;
    }
    cdb_count_design_change();
    auto* iterm = new (room_for(sizeof(CDB_ATOM_ITERM), alignof(CDB_ATOM_ITERM))) CDB_ATOM_ITERM(this, port, literal);
    m_iterms.emplace_back(iterm);
    m_iterm_index[count] = ITERM_KEY{iterm_key(port, literal), iterm};
    return iterm;
}

CDB_ATOM_OTERM* CDB_ATOM_NODE::append_oterm(DB_OUTPUT_PORT_TYPE port, int literal)
{
    cdb_count_design_change();
    auto* oterm = new (room_for(sizeof(CDB_ATOM_OTERM), alignof(CDB_ATOM_OTERM))) CDB_ATOM_OTERM(this, port, literal);
    m_oterms.emplace_back(oterm);
    return oterm;
}

CDB_ATOM_OTERM* CDB_ATOM_NODE::create_oterm_if_necessary(DB_OUTPUT_PORT_TYPE port, int literal)
{
    ARDWYNNE_ASSERT(port >= 0 && port < DB_MAX_OUTPUT_PORT_TYPE && literal >= 0);
    if (CDB_ATOM_OTERM* existing = get_output_term_by_type(port, literal))
        return existing;
    return append_oterm(port, literal);
}

// Picks one more than the highest literal in use on the port and does not fill gaps: with literals
// 0 and 2 the new input gets 3. The first input on a port gets 0.
CDB_ATOM_ITERM* CDB_ATOM_NODE::create_unordered_fanin(DB_INPUT_PORT_TYPE port)
{
    int literal = 0;
    for (const std::unique_ptr<CDB_ATOM_ITERM>& t : m_iterms)
    {
        if (t->m_port == port && t->m_literal >= literal)
            literal = t->m_literal + 1;
    }
    return create_iterm_if_necessary(port, literal);
}

// Scans the compact key array instead of following a pointer to each input. It is correct only
// while append_iterm and set_port_type keep the keys up to date.
CDB_ATOM_ITERM* CDB_ATOM_NODE::get_input_term_by_type(DB_INPUT_PORT_TYPE port, int literal) const
{
    const std::uint64_t key = iterm_key(port, literal);
    const std::size_t count = m_iterms.size();
    for (std::size_t i = 0; i < count; ++i)
    {
        if (m_iterm_index[i].key == key)
            return m_iterm_index[i].term;
    }
    return nullptr;
}

CDB_ATOM_OTERM* CDB_ATOM_NODE::get_output_term_by_type(DB_OUTPUT_PORT_TYPE port, int literal) const
{
    for (const std::unique_ptr<CDB_ATOM_OTERM>& t : m_oterms)
    {
        if (t->m_port == port && t->m_literal == literal)
            return t.get();
    }
    return nullptr;
}

// Ports are active high unless the rare data says otherwise; floats_high has the opposite default,
// false.
bool CDB_ATOM_NODE::is_active_high(DB_INPUT_PORT_TYPE port) const
{
    if (m_rare == nullptr)
        return true;
    auto it = m_rare->active_high.find(port);
    return it == m_rare->active_high.end() || it->second;
}

bool CDB_ATOM_NODE::floats_high(DB_INPUT_PORT_TYPE port) const
{
    if (m_rare == nullptr)
        return false;
    auto it = m_rare->floats_high.find(port);
    return it != m_rare->floats_high.end() && it->second;
}

// Leaves *value untouched when it returns false, so the caller must test the result before using
// it.
bool CDB_ATOM_NODE::get_attribute(int key, int* value) const
{
    if (m_rare == nullptr)
        return false;
    auto it = m_rare->attributes.find(key);
    if (it == m_rare->attributes.end())
        return false;
    *value = it->second;
    return true;
}

// Used by atoms without a class of their own. The visitor may refuse before any visit function
// runs.
void CDB_ATOM_NODE::accept(CDB_ATOM_VISITOR* visitor)
{
    if (!visitor->refuses_visit(this))
        visitor->default_visit(this);
}

// Gives each listed class its own accept, where `this` has the concrete type that the matching
// visit function takes.
#define CDB_ATOM_TYPE_ACCEPT(number, NAME, name, kinds)                 \
    void CDB_ATOM_##NAME::accept(CDB_ATOM_VISITOR* visitor)             \
    {                                                                   \
        if (!visitor->refuses_visit(this))                              \
            visitor->visit_atom_##name(this);                           \
    }
CDB_ATOM_TYPE_LIST(CDB_ATOM_TYPE_ACCEPT)
#undef CDB_ATOM_TYPE_ACCEPT

std::uint64_t cdb_default_atom_kinds(CDB_ATOM_TYPE type)
{
    switch (type)
    {
#define CDB_ATOM_TYPE_KINDS(number, NAME, name, kinds) \
    case CDB_ATOM_##NAME##_ENUM:                       \
        return static_cast<std::uint64_t>(kinds);
        CDB_ATOM_TYPE_LIST(CDB_ATOM_TYPE_KINDS)
#undef CDB_ATOM_TYPE_KINDS
    default:
        return 0;
    }
}

// Returns an atom on the heap that the caller owns until add_node takes it over, or null for a
// type out of range. A type in range without a class of its own becomes a plain CDB_ATOM_NODE.
CDB_ATOM_NODE* CDB_ATOM_FACTORY::create_node(int type, bool synthesized)
{
    if (type < 0 || type >= CDB_ATOM_TYPE_MAX)
        return nullptr;
    const CDB_ATOM_TYPE t = static_cast<CDB_ATOM_TYPE>(type);
    switch (t)
    {
#define CDB_ATOM_TYPE_MAKE(number, NAME, name, kinds) \
    case CDB_ATOM_##NAME##_ENUM:                      \
        return new CDB_ATOM_##NAME(t, synthesized);
        CDB_ATOM_TYPE_LIST(CDB_ATOM_TYPE_MAKE)
#undef CDB_ATOM_TYPE_MAKE
    default:
        return new CDB_ATOM_NODE(t, synthesized);
    }
}

CDB_ATOM_VISITOR::~CDB_ATOM_VISITOR() = default;

// ---------------------------------------------------------------------------
// The walk

CDB_ATOM_NODE* CDB_ATOM_NODE_ITERATOR::operator*() const
{
    if (m_levels.empty())
        return nullptr;
    const LEVEL& level = m_levels.back();
    return level.netlist->m_atoms[level.index].get();
}

// Moves to the first atom at or after the current position, climbing out of netlists that
// are done.  Ids without an atom are passed over.
void CDB_ATOM_NODE_ITERATOR::settle()
{
    while (!m_levels.empty())
    {
        LEVEL& level = m_levels.back();
        while (level.index < level.netlist->m_atoms.size() && !level.netlist->m_atoms[level.index])
            ++level.index;
        if (level.index < level.netlist->m_atoms.size())
            return;
        // The finished netlist was entered from the atom at the index of the level above, which
        // was left in place on the way down. Advancing it now keeps that atom from being visited
        // again.
        m_levels.pop_back();
        if (!m_levels.empty())
            ++m_levels.back().index;
    }
}

// Visits an atom before the contents of its child netlist. If atom 0 has a child with atoms c0 and
// c1, the order is 0, c0, c1, 1. An empty child is pushed and popped again by settle. At the end,
// advancing does nothing.
CDB_ATOM_NODE_ITERATOR& CDB_ATOM_NODE_ITERATOR::operator++()
{
    CDB_ATOM_NODE* current = **this;
    if (current == nullptr)
        return *this;
    const CDB_ATOM_NETLIST* child =
        m_descend && m_levels.back().netlist->m_has_child_netlists ? current->get_child_netlist() : nullptr;
    if (child != nullptr)
        m_levels.push_back(LEVEL{child, 0});
    else
        ++m_levels.back().index;
    settle();
    return *this;
}

// Compares the atoms pointed at, not the path taken to them, so all finished iterators are equal,
// including a default-constructed one.
bool CDB_ATOM_NODE_ITERATOR::operator==(const CDB_ATOM_NODE_ITERATOR& other) const
{
    return **this == *other;
}

// ---------------------------------------------------------------------------
// Netlists

CDB_ATOM_NETLIST::CDB_ATOM_NETLIST(DEV_FAMILY_ENUM family) : m_family(family)
{
    cdb_count_design_change();
}

CDB_ATOM_NETLIST::~CDB_ATOM_NETLIST()
{
    cdb_count_design_change();
}

void* CDB_ATOM_NETLIST::STORAGE::allocate(std::size_t size, std::size_t align)
{
    // Slabs start small (most netlists of a test hold a few atoms) and double up to a
    // megabyte; a request larger than that gets a slab of its own.
    constexpr std::size_t FIRST_SLAB = std::size_t{16} << 10;
    constexpr std::size_t LARGEST_SLAB = std::size_t{1} << 20;
    ARDWYNNE_ASSERT(align != 0 && (align & (align - 1)) == 0 && align <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
    // Bytes needed to reach the alignment: an address that leaves remainder 5 for alignment 8
    // gives 3, and an aligned address gives 0 thanks to the outer remainder.
    std::size_t skip = (align - reinterpret_cast<std::uintptr_t>(m_next) % align) % align;
    if (m_next == nullptr || skip + size > m_left)
    {
        m_slab_size = m_slab_size == 0 ? FIRST_SLAB : std::min(2 * m_slab_size, LARGEST_SLAB);
        // Whatever is left in the previous slab stays unused. The slab size still doubles when one
        // large request forces a slab of its own, up to the limit.
        const std::size_t slab = std::max(size, m_slab_size);
        m_slabs.emplace_back(new std::byte[slab]);
        m_next = m_slabs.back().get();
        m_left = slab;
        // A new slab is aligned for every request the assertion above lets through, so nothing is
        // skipped.
        skip = 0;
    }
    std::byte* at = m_next + skip;
    m_next = at + size;
    m_left -= skip + size;
    return at;
}

// An atom made by add_atom lies in a slab and is only destroyed; one taken over by add_node came
// from new and is deleted. m_stored must therefore tell the truth before the atom is held.
void CDB_ATOM_NETLIST::ATOM_DELETE::operator()(CDB_ATOM_NODE* atom) const
{
    if (atom->m_stored)
        atom->~CDB_ATOM_NODE();
    else
        delete atom;
}

// Climbs through the parent atoms to the topmost netlist and uses only its entry; one held by a
// netlist on the way is not looked at.
CDB_CHIP_DB_ENTRY* CDB_ATOM_NETLIST::get_chip_db_entry() const
{
    const CDB_ATOM_NETLIST* top = this;
    while (top->m_parent != nullptr)
        top = top->m_parent->get_netlist();
    return top->m_chip;
}

// Counts slots, not atoms: deleted ids are included, and an empty netlist gives -1. Callers
// looping up to it must expect null from get_atom_node.
int CDB_ATOM_NETLIST::get_max_atom_id(bool) const { return static_cast<int>(m_atoms.size()) - 1; }

CDB_ATOM_NODE* CDB_ATOM_NETLIST::get_atom_node(int id) const
{
    if (id < 0 || static_cast<size_t>(id) >= m_atoms.size())
        return nullptr;
    return m_atoms[static_cast<size_t>(id)].get();
}

CDB_ATOM_NODE_ITERATOR CDB_ATOM_NETLIST::begin_node_list(int traversal) const
{
    CDB_ATOM_NODE_ITERATOR it;
    // Only the value 1 descends into child netlists; any other value stays in this one.
    it.m_descend = traversal == 1;
    it.m_levels.push_back(CDB_ATOM_NODE_ITERATOR::LEVEL{this, 0});
    it.settle();
    return it;
}

// Takes ownership of a heap atom and gives it the next id. Since ids come from the slot count and
// slots are never removed, the id of a deleted atom is not used again.
CDB_ATOM_NODE* CDB_ATOM_NETLIST::add_node(CDB_ATOM_NODE* atom, bool keep_location)
{
    ARDWYNNE_ASSERT(atom != nullptr && atom->m_netlist == nullptr && atom->m_id == -1);
    const int id = static_cast<int>(m_atoms.size());
    cdb_count_design_change();
    atom->m_netlist = this;
    atom->m_id = id;
    atom->m_short_index = static_cast<std::uint16_t>(id);
    if (!keep_location)
    {
        atom->m_location_index = -1;
        atom->m_location_element = static_cast<DEV_ELEMENT_ENUM>(0);
    }
    m_atoms.emplace_back(atom);
    return atom;
}

// Detaches the atom on both sides before destroying it, because its destructor does not touch its
// neighbours and they would keep pointers to freed terms.
void CDB_ATOM_NETLIST::delete_node(CDB_ATOM_NODE* atom)
{
    ARDWYNNE_ASSERT(atom != nullptr && atom->m_netlist == this && get_atom_node(atom->m_id) == atom);
    cdb_count_design_change();
    for (const std::unique_ptr<CDB_ATOM_ITERM>& t : atom->m_iterms)
        t->set_connect_state(CDB_ATOM_ITERM::DISCONNECT);
    for (const std::unique_ptr<CDB_ATOM_OTERM>& t : atom->m_oterms)
    {
        // Each disconnect removes the input from this very list, which is what ends the loop.
        // Taking the last one means that no other positions have to be renumbered.
        while (!t->m_fanouts.empty())
            t->m_fanouts.back()->set_connect_state(CDB_ATOM_ITERM::DISCONNECT);
    }
    // Destroys the atom but keeps the slot, so the ids of later atoms still match their positions.
    m_atoms[static_cast<size_t>(atom->m_id)].reset();
}

CDB_ATOM_NODE* CDB_ATOM_NETLIST::add_atom(CDB_ATOM_TYPE type)
{
    ARDWYNNE_ASSERT(type >= 0 && type < CDB_ATOM_TYPE_MAX);
    cdb_count_design_change();
    const int id = static_cast<int>(m_atoms.size());
    ++CDB_ATOM_NODE::s_next_id;
    m_atoms.emplace_back();
    CDB_ATOM_NODE* atom = nullptr;
    switch (type)
    {
// Each case builds the listed class directly in the netlist's storage and overwrites its kinds
// with those of the list.
#define CDB_ATOM_TYPE_MAKE(number, NAME, name, kinds)                                                              \
    case CDB_ATOM_##NAME##_ENUM:                                                                                   \
        atom = new (m_storage.allocate(sizeof(CDB_ATOM_##NAME), alignof(CDB_ATOM_##NAME))) CDB_ATOM_##NAME(this, id, type); \
        atom->m_kinds = static_cast<std::uint64_t>(kinds);                                                         \
        break;
        CDB_ATOM_TYPE_LIST(CDB_ATOM_TYPE_MAKE)
#undef CDB_ATOM_TYPE_MAKE
    default:
        atom = new (m_storage.allocate(sizeof(CDB_ATOM_NODE), alignof(CDB_ATOM_NODE))) CDB_ATOM_NODE(this, id, type);
        break;
    }
    // Must be set before the atom is held and before it gets terms: both ATOM_DELETE and room_for
    // decide by it.
    atom->m_stored = true;
    m_atoms.back().reset(atom);
    return atom;
}

// The names are built on the first call and kept for the life of the process, so the returned
// pointer stays valid. A type out of range gives an empty string.
const char* cdb_get_atom_type_debug_string(CDB_ATOM_TYPE type)
{
    if (type < 0 || type >= CDB_ATOM_TYPE_MAX)
        return "";
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n(CDB_ATOM_TYPE_MAX);
        // Every number first gets a generic name; the list below then overwrites those that have a
        // class.
        for (int i = 0; i < CDB_ATOM_TYPE_MAX; ++i)
            n[static_cast<size_t>(i)] = "CDB_ATOM_TYPE(" + std::to_string(i) + ")";
#define CDB_ATOM_TYPE_NAME(number, NAME, name, kinds) n[number] = "CDB_ATOM_" #NAME;
        CDB_ATOM_TYPE_LIST(CDB_ATOM_TYPE_NAME)
#undef CDB_ATOM_TYPE_NAME
        return n;
    }();
    return names[static_cast<size_t>(type)].c_str();
}

// ---------------------------------------------------------------------------
// Content

namespace
{
// The first `count` bits, after their count, 32 to a word.
void cdb_append_bits(CDB_CONTENT_WRITER& out, const std::vector<bool>& bits, std::size_t count)
{
    out.put32(static_cast<std::int32_t>(count));
    std::uint32_t word = 0;
    for (std::size_t i = 0; i < count; ++i)
    {
        word |= static_cast<std::uint32_t>(bits[i]) << (i % 32);
        // Writes a word when it is full or the bits run out. 33 bits give the count 33, one full
        // word and one word holding the last bit; no bits give only the count 0.
        if (i % 32 == 31 || i + 1 == count)
        {
            out.put32(static_cast<std::int32_t>(word));
            word = 0;
        }
    }
}
}  // namespace

// Each group follows its own count, so an entry cannot be mistaken for part of the next group. The
// netlist record and the settings fingerprint both use this form.
void CDB_ATOM_SETTINGS::append_content(CDB_CONTENT_WRITER& out) const
{
    out.put32(static_cast<std::int32_t>(m_count));
    for (const SCALAR* it = scalars(); it != scalars() + m_count; ++it)
    {
        out.put32(it->kind);
        out.put32(it->number);
        out.put32(static_cast<std::int32_t>(it->value));
    }
    out.put32(static_cast<std::int32_t>(times.size()));
    for (const auto& [number, time] : times)
    {
        out.put32(number);
        out.put(time.get_value());
        out.put32(time.get_unit());
    }
    out.put32(static_cast<std::int32_t>(strings.size()));
    for (const auto& [number, text] : strings)
    {
        out.put32(number);
        out.put_text(text);
    }
    out.put32(static_cast<std::int32_t>(bit_vectors.size()));
    for (const auto& [key, bits] : bit_vectors)
    {
        out.put32(key.first);
        out.put32(key.second);
        cdb_append_bits(out, bits, bits.size());
    }
}

namespace
{
void append_name(CDB_CONTENT_WRITER& out, const HDB_INSTANCE_NAME& name)
{
    out.put_text(name.get_hierarchy_path());
    out.put32(static_cast<std::int32_t>(name.get_name_flags().get_flags()));
    out.put32(name.get_source_id());
}

template <class MAP>
void append_map(CDB_CONTENT_WRITER& out, const MAP& map)
{
    out.put32(static_cast<std::int32_t>(map.size()));
    for (const auto& [key, value] : map)
    {
        out.put32(static_cast<std::int32_t>(key));
        out.put32(static_cast<std::int32_t>(value));
    }
}
// The entries of a map of flags by port that differ from the flag a port without one reads.
void append_flags(CDB_CONTENT_WRITER& out, const std::map<int, bool>& flags, bool absent)
{
    // Counts first, because the number of entries precedes them. With absent true, the flags {3:
    // true, 5: false} write count 1 and port 5; the value need not be written, as it can only be
    // the opposite.
    std::int32_t count = 0;
    for (const auto& entry : flags)
        count += entry.second != absent;
    out.put32(count);
    for (const auto& [port, flag] : flags)
        if (flag != absent)
            out.put32(port);
}
}  // namespace

// Writes the atoms in id order and descends into child netlists. Connections are given by atom id,
// port and literal rather than by address, so the record does not depend on where the atoms lie in
// memory.
void CDB_ATOM_NETLIST::append_content(CDB_CONTENT_WRITER& out) const
{
    out.put32(m_family);
    out.put32(static_cast<std::int32_t>(m_atoms.size()));
    for (const auto& held : m_atoms)
    {
        const CDB_ATOM_NODE* atom = held.get();
        if (atom == nullptr)
        {
            // An empty slot is marked rather than passed over; ids start at 0, so -1 cannot be
            // one.
            out.put32(-1);
            continue;
        }
        out.put32(atom->m_id);
        out.put32(atom->m_type);
        out.put(static_cast<std::int64_t>(atom->m_kinds));
        out.put32(atom->m_location_index);
        out.put32(atom->m_location_element);
        out.put32(atom->m_physical_implementation);
        // Packs four yes-or-no facts into one number: an atom with info and a chip entry but
        // neither of the other two gives 1 | 8 = 9. Only the presence of a chip entry is recorded.
        out.put32(atom->m_has_info | atom->m_synthesized << 1 | atom->m_powers_up << 2 | (atom->m_chip != nullptr) << 3);
        out.put32(atom->m_short_index);
        // The bits up to the last that is set: a bit never set reads as one cleared.
        std::size_t bits = atom->m_bits.size();
        while (bits > 0 && !atom->m_bits[bits - 1])
            --bits;
        cdb_append_bits(out, atom->m_bits, bits);
        append_name(out, atom->m_instance_name);
        append_name(out, atom->m_hierarchy);
        atom->m_settings.append_content(out);
        // A count is never negative, so -1 sets an atom without rare data apart from one whose
        // rare data is empty.
        if (atom->m_rare == nullptr)
            out.put32(-1);
        else
        {
            const CDB_ATOM_NODE::RARE& rare = *atom->m_rare;
            out.put32(static_cast<std::int32_t>(rare.illegal_bits.size()));
            for (int bit : rare.illegal_bits)
                out.put32(bit);
            append_map(out, rare.attributes);
            // A port's polarity as it reads: only the ports that differ from the default.
            append_flags(out, rare.active_high, true);
            append_flags(out, rare.floats_high, false);
        }
        // Data that only the concrete class knows, such as LUT masks or register polarities, goes
        // in here, ahead of the terms.
        atom->append_class_content(out);
        out.put32(static_cast<std::int32_t>(atom->m_iterms.size()));
        for (const std::unique_ptr<CDB_ATOM_ITERM>& term : atom->m_iterms)
        {
            const CDB_ATOM_ITERM& t = *term;
            out.put32(t.m_port);
            out.put32(t.m_literal);
            out.put32(t.m_usage);
            out.put32(static_cast<std::int32_t>(t.m_flags));
            // The inversion takes the lowest bit and the tie the bits above it, so the two can
            // share one number.
            out.put32(t.m_inverted | t.m_tie << 1);
            // The source by its atom and position among that atom's outputs (an output is found
            // by its port and literal, which the source's own entry holds).
            out.put32(t.m_source != nullptr ? t.m_source->m_node->m_id : -1);
            out.put32(t.m_source != nullptr ? t.m_source->m_port : -1);
            out.put32(t.m_source != nullptr ? t.m_source->m_literal : -1);
            append_map(out, t.m_delay_chain_index);
            append_map(out, t.m_delay_chain_connected);
        }
        out.put32(static_cast<std::int32_t>(atom->m_oterms.size()));
        for (const std::unique_ptr<CDB_ATOM_OTERM>& term : atom->m_oterms)
        {
            const CDB_ATOM_OTERM& t = *term;
            out.put32(t.m_port);
            out.put32(t.m_literal);
            out.put32(t.m_usage);
            out.put32(t.m_named);
            if (t.m_named)
                append_name(out, t.m_name);
            // The fan-outs in their order, each by its atom and position among its inputs.
            out.put32(static_cast<std::int32_t>(t.m_fanouts.size()));
            for (const CDB_ATOM_ITERM* sink : t.m_fanouts)
            {
                out.put32(sink->m_node->m_id);
                out.put32(sink->m_port);
                out.put32(sink->m_literal);
            }
        }
        if (atom->m_child != nullptr)
        {
            out.put32(1);
            // The nested record has the same form and follows the marker 1; an atom without a
            // child writes 0 in its place.
            atom->m_child->append_content(out);
        }
        else
            out.put32(0);
    }
}
