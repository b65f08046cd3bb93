// The hard-block delay cache, the per-task-list arc table and the edge-delay record accessors.
#include "tis_physical_timing_delay_cache.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "ombrel_internal_error.h"

namespace
{
// Valid indices run from 0 to TAPI_DELAY_ENUM_MAX - 1. A negative index ends in the same fatal
// error, although the message names only the upper bound.
void check_delay_type(int delay_type)
{
    if (delay_type < 0 || delay_type >= TAPI_DELAY_ENUM_MAX)
        TIS_INTERNAL_ERROR("delay_type < TAPI_DELAY_ENUM_MAX");
}

// The better of two values where a missing one always loses.
float better_of(float a, float b, bool larger)
{
    // The missing mark is a huge negative number, so a plain comparison would pick it as the
    // smallest minimum; both operands are tested for it first. When both are missing, this test
    // returns b, which is the mark as well.
    if (a == DTM_ILLEGAL_FLOAT_DELAY)
        return b;
    if (b == DTM_ILLEGAL_FLOAT_DELAY)
        return a;
    return (larger ? a > b : a < b) ? a : b;
}

// `base` is the index of the rr entry of the min or the max half, so base + 0 to base + 3 are rr,
// rf, fr and ff. For minimum delays rr 3, rf missing, fr 2, ff 5, falling gives 2, rising gives 3
// and the result is 2.
float best_of_four(const TAPI_TIMING_EDGE_DELAYS& d, int base, bool larger)
{
    const float falling = better_of(d.m_delays[base + 3], d.m_delays[base + 2], larger);  // ff, fr
    const float rising = better_of(d.m_delays[base + 1], d.m_delays[base + 0], larger);   // rf, rr
    return better_of(falling, rising, larger);
}
}  // namespace

float tis_get_edge_delay(const TAPI_TIMING_EDGE_DELAYS& delays, int delay_type)
{
    check_delay_type(delay_type);
    return delays.m_delays[delay_type];
}

void tis_set_edge_delay(TAPI_TIMING_EDGE_DELAYS& delays, int delay_type, float value)
{
    check_delay_type(delay_type);
    delays.m_delays[delay_type] = value;
}

float tis_get_min_delay(const TAPI_TIMING_EDGE_DELAYS& delays)
{
    return best_of_four(delays, TAPI_DELAY_MIN_RR, false);
}

float tis_get_max_delay(const TAPI_TIMING_EDGE_DELAYS& delays)
{
    return best_of_four(delays, TAPI_DELAY_MAX_RR, true);
}

// --- Arc table of one task list ------------------------------------------------------------

bool TIS_CELL_ARC_TABLE::set_delay(unsigned atom_id, const DB_PORT_ID& source, const DB_PORT_ID& destination,
                                   const TAPI_TIMING_EDGE_DELAYS& delays, int unateness)
{
    // m_atoms numbers the atoms in the order they first arrive; the number is the atom's place in
    // m_arcs.
    const auto [index, new_atom] = m_atoms.find_or_insert(atom_id);
    if (new_atom)
    {
        *index = static_cast<std::uint32_t>(m_atoms.size() - 1);
        // After clear() the emptied tables of an earlier task list still lie in m_arcs and are
        // taken up again. Only a list with more atoms than m_arcs has tables appends one.
        if (m_arcs.size() < m_atoms.size())
            m_arcs.emplace_back();
    }
    const auto [arc, is_new] = m_arcs[*index].find_or_insert(TIS_PORT_PAIR_KEY{source, destination});
    // The ports are stored in the arc as well as in its key, because for_each_atom passes on the
    // arcs alone. The arc pointer holds only until the next insertion into this atom's table, so
    // it is filled at once.
    arc->m_source = source;
    arc->m_destination = destination;
    arc->m_delays = delays;
    // Only the low eight bits of `unateness` are kept.
    arc->m_unateness = static_cast<std::uint8_t>(unateness);
    return is_new;
}

bool TIS_CELL_ARC_TABLE::get_delay(unsigned atom_id, const DB_PORT_ID& source, const DB_PORT_ID& destination,
                                   TAPI_TIMING_EDGE_DELAYS* delays, int* unateness) const
{
    const std::uint32_t* index = m_atoms.find(atom_id);
    if (index == nullptr)
        return false;
    const TAPI_TIMING_EDGE_ARC* arc = m_arcs[*index].find(TIS_PORT_PAIR_KEY{source, destination});
    if (arc == nullptr)
        return false;
    *delays = arc->m_delays;
    *unateness = arc->m_unateness;
    return true;
}

void TIS_CELL_ARC_TABLE::clear()
{
    // This loop needs the atom count, so it must run before m_atoms is emptied. Otherwise the arcs
    // of the old atoms would stay in tables that the next list's atoms take over.
    for (std::size_t i = 0; i < m_atoms.size(); ++i)
        m_arcs[i].clear();
    m_atoms.clear();
}

// --- Cache ---------------------------------------------------------------------------------

TIS_PHYSICAL_TIMING_DELAY_CACHE::TIS_PHYSICAL_TIMING_DELAY_CACHE()
    : m_re_delay_db_mutex(thr_mutex_create())
{
}

TIS_PHYSICAL_TIMING_DELAY_CACHE::~TIS_PHYSICAL_TIMING_DELAY_CACHE()
{
    delete_values();
    // The entries do not read their lent arcs as they go.
    give_back_blocks();
    thr_mutex_destroy(m_re_delay_db_mutex);
}

// Frees what the cache holds by pointer: the records read from a store and the delays per gid. The
// entries of m_re_delay_db are left pointing at freed memory, so the caller must reset or destroy
// that table next, as clear() and the destructor do.
void TIS_PHYSICAL_TIMING_DELAY_CACHE::delete_values()
{
    for (TIS_TIMING_CELL_ARCS* record : m_read_records)
        delete record;
    m_read_records.clear();
    m_re_delay_db.for_each([](unsigned, TAPI_TIMING_EDGE_DELAYS* delays) { delete delays; });
}

void TIS_PHYSICAL_TIMING_DELAY_CACHE::clear()
{
    delete_values();
    m_cell_arcs.reset();
    // This drops the pointers that delete_values() has just freed. A gid must be added again
    // before set_re_delay accepts it.
    m_re_delay_db.reset();
    give_back_blocks();
}

void TIS_PHYSICAL_TIMING_DELAY_CACHE::add_re_gid(unsigned gid)
{
    thr_mutex_lock(m_re_delay_db_mutex);
    // A new entry holds a null pointer, meaning a known gid without delays, which is the state
    // set_re_delay expects to find. An existing entry keeps its delays.
    m_re_delay_db.find_or_insert(gid);
    thr_mutex_unlock(m_re_delay_db_mutex);
}

bool TIS_PHYSICAL_TIMING_DELAY_CACHE::set_re_delay(unsigned gid, const TAPI_TIMING_EDGE_DELAYS& delays,
                                                   bool overwrite)
{
    thr_mutex_lock(m_re_delay_db_mutex);
    TAPI_TIMING_EDGE_DELAYS** entry = m_re_delay_db.find(gid);
    if (entry == nullptr)
    {
        // The mutex is released on this path too, since the fatal error below does not come back
        // to the unlock at the end.
        thr_mutex_unlock(m_re_delay_db_mutex);
        TIS_INTERNAL_ERROR("it != m_re_delay_db.end()");
    }
    bool stored = true;
    // The first store allocates the record; a later overwrite writes into that same record, so the
    // pointer in the table does not change.
    if (*entry == nullptr)
        *entry = new TAPI_TIMING_EDGE_DELAYS(delays);
    else if (overwrite)
        **entry = delays;
    else
        stored = false;
    thr_mutex_unlock(m_re_delay_db_mutex);
    return stored;
}

bool TIS_PHYSICAL_TIMING_DELAY_CACHE::get_re_delay(unsigned gid, TAPI_TIMING_EDGE_DELAYS* delays) const
{
    TAPI_TIMING_EDGE_DELAYS* const* entry = m_re_delay_db.find(gid);
    if (entry == nullptr || *entry == nullptr)
        return false;
    *delays = **entry;
    return true;
}

// Lent arcs count as capacity 0, so a request for even one arc copies them into memory of the
// list's own.
void TIS_CELL_ARC_LIST::reserve(std::size_t count)
{
    if (count <= m_capacity)
        return;
    if (count > UINT32_MAX)
        TIS_INTERNAL_ERROR("count <= UINT32_MAX");
    // At least double, so that arcs pushed one by one move few times.
    const std::size_t capacity = std::max<std::size_t>(count, std::min<std::size_t>(2 * std::size_t{m_capacity}, UINT32_MAX));
    // This is raw memory: places from m_size onwards hold no arcs until a caller constructs or
    // copies them there. A list with room for 4 that is asked for 5 gets 8; asked for 10, it gets
    // 10.
    auto* const arcs = static_cast<TAPI_TIMING_EDGE_ARC*>(::operator new(capacity * sizeof(TAPI_TIMING_EDGE_ARC)));
    if (m_size != 0)
        std::memcpy(static_cast<void*>(arcs), m_arcs, m_size * sizeof(TAPI_TIMING_EDGE_ARC));
    // Capacity 0 means the old arcs were lent or there were none, so there is nothing of the
    // list's own to free.
    if (m_capacity != 0)
        ::operator delete(m_arcs);
    m_arcs = arcs;
    m_capacity = static_cast<std::uint32_t>(capacity);
}

void TIS_CELL_ARC_LIST::release()
{
    if (m_capacity != 0)
        ::operator delete(m_arcs);
    m_arcs = nullptr;
    m_size = 0;
    m_capacity = 0;
}

void TIS_CELL_ARC_LIST::resize(std::size_t count)
{
    // Shrinking only lowers m_size, so a lent list stays lent; growing one moves it into its own
    // memory first.
    if (count > m_size)
        reserve(count);
    for (std::size_t i = m_size; i < count; ++i)
        ::new (static_cast<void*>(m_arcs + i)) TAPI_TIMING_EDGE_ARC();
    m_size = static_cast<std::uint32_t>(count);
}

void TIS_CELL_ARC_LIST::push_back(const TAPI_TIMING_EDGE_ARC& arc)
{
    const TAPI_TIMING_EDGE_ARC copy = arc;  // `arc` may lie in this list
    reserve(std::size_t{m_size} + 1);
    ::new (static_cast<void*>(m_arcs + m_size)) TAPI_TIMING_EDGE_ARC(copy);
    ++m_size;
}

void TIS_CELL_ARC_LIST::assign(const TAPI_TIMING_EDGE_ARC* first, const TAPI_TIMING_EDGE_ARC* last)
{
    const auto count = static_cast<std::size_t>(last - first);
    if (count == 0)
    {
        // Own memory is kept for later use, while a lent list must drop its pointer or is_lent()
        // would go on reporting true.
        if (m_capacity == 0)
            m_arcs = nullptr;  // lent arcs are let go
        m_size = 0;
        return;
    }
    if (m_capacity < count)
    {
        // New memory first: [first, last) may lie in the old.
        TIS_CELL_ARC_LIST made;
        made.reserve(count);
        std::memcpy(static_cast<void*>(made.m_arcs), first, count * sizeof(TAPI_TIMING_EDGE_ARC));
        made.m_size = static_cast<std::uint32_t>(count);
        // After the swap `made` holds the old memory and its destructor frees it on return, unless
        // it was lent.
        swap(made);
        return;
    }
    // The ranges may overlap, as in assign(begin() + 1, end()), hence memmove. Lent lists do not
    // get here: their capacity of 0 is below any count that is left.
    std::memmove(static_cast<void*>(m_arcs), first, count * sizeof(TAPI_TIMING_EDGE_ARC));
    m_size = static_cast<std::uint32_t>(count);
}

void TIS_CELL_ARC_LIST::lend(TAPI_TIMING_EDGE_ARC* arcs, std::size_t count)
{
    if (count > UINT32_MAX)
        TIS_INTERNAL_ERROR("count <= UINT32_MAX");
    // This frees the list's own memory, so `arcs` must not point into it.
    release();
    m_arcs = count != 0 ? arcs : nullptr;
    m_size = static_cast<std::uint32_t>(count);
}

void TIS_CELL_ARC_LIST::swap(TIS_CELL_ARC_LIST& other) noexcept
{
    std::swap(m_arcs, other.m_arcs);
    std::swap(m_size, other.m_size);
    std::swap(m_capacity, other.m_capacity);
}

void TIS_PHYSICAL_TIMING_DELAY_CACHE::store_cell_arcs(const TIS_CELL_ARC_TABLE& table)
{
    // The vector handed to the lambda is the table's scratch, refilled for the next atom, so its
    // arcs must be copied here and not lent.
    table.for_each_atom([this](unsigned atom_id, const std::vector<TAPI_TIMING_EDGE_ARC>& arcs) {
        m_cell_arcs.find_or_insert(atom_id).m_cell_delays.assign(arcs.data(), arcs.data() + arcs.size());
    });
}

void TIS_PHYSICAL_TIMING_DELAY_CACHE::take_cell_arcs(unsigned atom_id, TAPI_TIMING_EDGE_ARC* arcs, std::size_t count)
{
    // An entry that already holds lent arcs takes the copying path too, and assign then moves it
    // to memory of its own.
    TIS_CELL_ARC_LIST& cached = m_cell_arcs.find_or_insert(atom_id).m_cell_delays;
    if (cached.empty())
        cached.lend(arcs, count);
    else
        cached.assign(arcs, arcs + count);
}

void TIS_PHYSICAL_TIMING_DELAY_CACHE::keep_block(void* block, void (*give_back)(void*))
{
    m_kept_blocks.emplace_back(block, give_back);
}

void TIS_PHYSICAL_TIMING_DELAY_CACHE::give_back_blocks()
{
    for (const auto& [block, give_back] : m_kept_blocks)
        give_back(block);
    // Emptying the list keeps the destructor from giving the same blocks back again after a
    // clear().
    m_kept_blocks.clear();
}

bool TIS_PHYSICAL_TIMING_DELAY_CACHE::get_cell_delay(unsigned atom_id, const DB_PORT_ID& source,
                                                     const DB_PORT_ID& destination,
                                                     TAPI_TIMING_EDGE_DELAYS* delays) const
{
    const TIS_TIMING_CELL_ARCS* entry = m_cell_arcs.find(atom_id);
    return entry != nullptr && find_cell_delay(*entry, source, destination, delays);
}

bool TIS_PHYSICAL_TIMING_DELAY_CACHE::find_cell_delay(const TIS_TIMING_CELL_ARCS& arcs, const DB_PORT_ID& source,
                                                      const DB_PORT_ID& destination, TAPI_TIMING_EDGE_DELAYS* delays)
{
    for (const TAPI_TIMING_EDGE_ARC& arc : arcs.m_cell_delays)
    {
        if (arc.m_source == source && arc.m_destination == destination)
        {
            *delays = arc.m_delays;
            return true;
        }
    }
    return false;
}

bool TIS_PHYSICAL_TIMING_DELAY_CACHE::get_cell_arcs(unsigned atom_id, std::vector<TAPI_TIMING_EDGE_ARC>& arcs) const
{
    const TIS_TIMING_CELL_ARCS* entry = m_cell_arcs.find(atom_id);
    if (entry == nullptr)
        return false;
    // An entry without arcs gives true and an empty vector, which sets it apart from an atom that
    // was never entered.
    arcs.assign(entry->m_cell_delays.begin(), entry->m_cell_delays.end());
    return true;
}
