// The results of hard-block annotation for one timing model and corner: per atom the logical
// cell arcs with their edge delays, per routing element (gid) its edge delays.
//
// Edge delays (TAPI_TIMING_EDGE_DELAYS, bcm_timing.h) are eight single-precision seconds, min
// then max, each rr, rf, fr, ff (edge at the arc's input, edge at its output);
// DTM_ILLEGAL_FLOAT_DELAY (-3.0e38) marks a missing value.
//
// The cache's tables are light hash tables (qtl_hash_lite.h): entries never move, so a value
// pointer stays valid while other entries are added.  TIS_CELL_ARC_TABLE collects the arcs of
// one task list and belongs to the thread that runs it.  The cache is shared by the task lists
// of a run: add_re_gid and set_re_delay lock (one mutex); the cell arcs enter it one thread at
// a time, without lock (store_cell_arcs on the run's own thread; take_cell_arcs as lists that
// run beside others hand theirs over, in the order of the lists, during and after the job,
// through TIS_ANNOTATION_HAND_OVER; the arcs a job's threads stored are lent to the entries, and
// the cache keeps the blocks that hold them, keep_block on the run's own thread after the job,
// until it is cleared or destroyed).  clear, the destructor and every read take no lock and run
// only while no annotation runs.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

#include "bcm_timing.h"
#include "db_port_id.h"
#include "pdb_fwd.h"
#include "tapi_timing_edge_arc.h"
#include "qtl.h"
#include "qtl_hash_lite.h"
#include "thr.h"

// The value of a delay index; an index not below TAPI_DELAY_ENUM_MAX is the fatal internal
// error "delay_type < TAPI_DELAY_ENUM_MAX".
float tis_get_edge_delay(const TAPI_TIMING_EDGE_DELAYS& delays, int delay_type);
void tis_set_edge_delay(TAPI_TIMING_EDGE_DELAYS& delays, int delay_type, float value);
// The smallest legal minimum / largest legal maximum delay (min_ff against min_fr, min_rf
// against min_rr, then the winners; likewise for max); DTM_ILLEGAL_FLOAT_DELAY when all four
// are missing.
float tis_get_min_delay(const TAPI_TIMING_EDGE_DELAYS& delays);
float tis_get_max_delay(const TAPI_TIMING_EDGE_DELAYS& delays);

// The arcs of one atom, in order, in memory of the list's own or lent to it by the owner of
// the memory (the delay cache lends its entries arcs that a parallel job wrote in blocks it
// keeps: the threads of a job allocate nothing per atom).  Lent arcs may be changed in place;
// growing a list or assigning to it puts its arcs in memory of its own; a copy owns its memory;
// moving and swapping move the memory, lent or own.  A list of its own keeps its memory until it
// is destroyed or moved from (clear() and a shorter assign() keep it).  Not for use by two
// threads at once.
class TIS_CELL_ARC_LIST
{
public:
    using value_type = TAPI_TIMING_EDGE_ARC;

    TIS_CELL_ARC_LIST() = default;
    TIS_CELL_ARC_LIST(const TIS_CELL_ARC_LIST& other) { assign(other.begin(), other.end()); }
    TIS_CELL_ARC_LIST(TIS_CELL_ARC_LIST&& other) noexcept { swap(other); }
    TIS_CELL_ARC_LIST& operator=(const TIS_CELL_ARC_LIST& other)
    {
        if (this != &other)
            assign(other.begin(), other.end());
        return *this;
    }
    TIS_CELL_ARC_LIST& operator=(TIS_CELL_ARC_LIST&& other) noexcept
    {
        TIS_CELL_ARC_LIST taken(std::move(other));
        swap(taken);
        return *this;
    }
    ~TIS_CELL_ARC_LIST() { release(); }

    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    // Whether the arcs lie in lent memory.
    bool is_lent() const { return m_capacity == 0 && m_arcs != nullptr; }
    TAPI_TIMING_EDGE_ARC* data() { return m_arcs; }
    const TAPI_TIMING_EDGE_ARC* data() const { return m_arcs; }
    TAPI_TIMING_EDGE_ARC* begin() { return m_arcs; }
    TAPI_TIMING_EDGE_ARC* end() { return m_arcs + m_size; }
    const TAPI_TIMING_EDGE_ARC* begin() const { return m_arcs; }
    const TAPI_TIMING_EDGE_ARC* end() const { return m_arcs + m_size; }
    TAPI_TIMING_EDGE_ARC& operator[](std::size_t index) { return m_arcs[index]; }
    const TAPI_TIMING_EDGE_ARC& operator[](std::size_t index) const { return m_arcs[index]; }

    void clear() { m_size = 0; }
    // The first `count` arcs kept, new ones default arcs.
    void resize(std::size_t count);
    void push_back(const TAPI_TIMING_EDGE_ARC& arc);
    // Replaces the arcs by a copy of [first, last), which may lie in this list.
    void assign(const TAPI_TIMING_EDGE_ARC* first, const TAPI_TIMING_EDGE_ARC* last);
    // Replaces the arcs by the `count` at `arcs`, lent: that memory must stay, unmoved, while
    // the list refers to it.  Frees memory of its own.
    void lend(TAPI_TIMING_EDGE_ARC* arcs, std::size_t count);
    void swap(TIS_CELL_ARC_LIST& other) noexcept;

private:
    static_assert(std::is_trivially_copyable_v<TAPI_TIMING_EDGE_ARC> &&
                  std::is_trivially_destructible_v<TAPI_TIMING_EDGE_ARC>);
    // Room of its own for `count` arcs, the arcs held kept; more than UINT32_MAX is the fatal
    // internal error "count <= UINT32_MAX".
    void reserve(std::size_t count);
    // Frees memory of its own, if any; the list is then empty.
    void release();

    TAPI_TIMING_EDGE_ARC* m_arcs = nullptr;
    std::uint32_t m_size = 0;
    std::uint32_t m_capacity = 0;  // of memory of its own; 0 while lent or without arcs
};

// The cached arcs of one atom, at most one per (source, destination).  The cache holds them in
// its table; a store file keeps them as a record of their own per atom.
struct TIS_TIMING_CELL_ARCS
{
    TIS_CELL_ARC_LIST m_cell_delays;
    // Set on a record read from a store: the table entry that takes its arcs once they are read.
    // Not stored.
    TIS_TIMING_CELL_ARCS* m_read_into = nullptr;

    void operator<<(PDB_SEGMENT_TEMPLATE<PDB_DDB_SEG_BASE>& seg);
    static PDB_CLASS_THUNK<TIS_TIMING_CELL_ARCS> s_thunk;
    // A refused read destroys the object: it holds no other object of the store.
    void pdb_unlink() noexcept {}
};

// Key of an arc within one atom.
struct TIS_PORT_PAIR_KEY
{
    DB_PORT_ID m_source;
    DB_PORT_ID m_destination;
    bool operator==(const TIS_PORT_PAIR_KEY& other) const
    {
        return m_source == other.m_source && m_destination == other.m_destination;
    }
};

// Chain of a port pair: the XOR of its six fields, each sign-extended to 32 bits.
struct TIS_PORT_PAIR_HASH
{
    std::uint32_t operator()(const TIS_PORT_PAIR_KEY& key) const
    {
        return static_cast<std::uint32_t>(
            static_cast<std::int32_t>(static_cast<std::int8_t>(key.m_source.m_port_type)) ^ key.m_source.m_port_enum ^
            key.m_source.m_index ^ static_cast<std::int32_t>(static_cast<std::int8_t>(key.m_destination.m_port_type)) ^
            key.m_destination.m_port_enum ^ key.m_destination.m_index);
    }
};

// A chained table in two vectors: the chain heads and the entries, linked by index.  It keeps
// the visiting order of a light hash table (qtl_hash_lite.h) fed the same keys in the same order
// (first prime above 60 chains, growth by half beyond 4/5 full, new entries at the head of their
// chain, chains relinked from 0 upwards), yet clear() keeps its memory for the next use.  A
// value may move when an entry is added.
template <class K, class V, class H>
class TIS_REUSED_CHAINS
{
public:
    TIS_REUSED_CHAINS() { clear(); }

    // The key's value and whether it was added (value-initialised).
    std::pair<V*, bool> find_or_insert(const K& key)
    {
        std::uint32_t& head = m_heads[H()(key) % m_heads.size()];
        for (std::uint32_t i = head; i != NONE; i = m_entries[i].m_next)
            if (m_entries[i].m_key == key)
                return {&m_entries[i].m_value, false};
        m_entries.push_back(ENTRY{key, V(), head});
        head = static_cast<std::uint32_t>(m_entries.size() - 1);
        V* const value = &m_entries.back().m_value;
        if (m_entries.size() > m_threshold)
            grow();
        return {value, true};
    }
    const V* find(const K& key) const
    {
        for (std::uint32_t i = m_heads[H()(key) % m_heads.size()]; i != NONE; i = m_entries[i].m_next)
            if (m_entries[i].m_key == key)
                return &m_entries[i].m_value;
        return nullptr;
    }
    // Empties the table back to its first size; its memory stays.
    void clear()
    {
        if (m_heads.size() == first_size())
        {
            // Never grown: only the chains of its entries have heads.
            for (const ENTRY& entry : m_entries)
                m_heads[H()(entry.m_key) % m_heads.size()] = NONE;
        }
        else
        {
            m_heads.assign(first_size(), NONE);
        }
        m_entries.clear();
        m_threshold = first_size() * 4 / 5;
    }
    std::size_t size() const { return m_entries.size(); }
    // Calls f(key, value) for every entry: chains from 0 upwards, each from its head.
    template <class F>
    void for_each(F&& f) const
    {
        if (m_entries.size() > FEW_ENTRIES)
        {
            for (const std::uint32_t head : m_heads)
                for_each_in_chain(head, f);
            return;
        }
        // Few entries (a table of one task list mostly holds one): only the chains that hold
        // them are walked, in ascending order, the empty ones are passed over unread.
        std::uint32_t chains[FEW_ENTRIES];
        std::size_t count = 0;
        for (const ENTRY& entry : m_entries)
        {
            const auto chain = static_cast<std::uint32_t>(H()(entry.m_key) % m_heads.size());
            std::size_t at = count;
            while (at > 0 && chains[at - 1] > chain)
                --at;
            if (at > 0 && chains[at - 1] == chain)
                continue;
            std::copy_backward(chains + at, chains + count, chains + count + 1);
            chains[at] = chain;
            ++count;
        }
        for (std::size_t k = 0; k < count; ++k)
            for_each_in_chain(m_heads[chains[k]], f);
    }

private:
    static constexpr std::uint32_t NONE = 0xFFFFFFFFu;
    static constexpr std::size_t FEW_ENTRIES = 8;
    struct ENTRY
    {
        K m_key;
        V m_value;
        std::uint32_t m_next;
    };
    template <class F>
    void for_each_in_chain(std::uint32_t head, F& f) const
    {
        for (std::uint32_t i = head; i != NONE; i = m_entries[i].m_next)
            f(m_entries[i].m_key, m_entries[i].m_value);
    }
    static std::size_t first_size()
    {
        static const auto size = static_cast<std::size_t>(qtl_hash_lite_get_next_prime(60));
        return size;
    }
    void grow()
    {
        const auto count = static_cast<std::size_t>(qtl_hash_lite_50_percent_increase_size(static_cast<int>(m_heads.size())));
        m_spare.assign(count, NONE);
        for (const std::uint32_t old_head : m_heads)
        {
            for (std::uint32_t i = old_head; i != NONE;)
            {
                const std::uint32_t next = m_entries[i].m_next;
                std::uint32_t& head = m_spare[H()(m_entries[i].m_key) % count];
                m_entries[i].m_next = head;
                head = i;
                i = next;
            }
        }
        m_heads.swap(m_spare);
        m_threshold = count * 4 / 5;
    }

    std::vector<std::uint32_t> m_heads;
    std::vector<std::uint32_t> m_spare;  // the chain heads before the last growth
    std::vector<ENTRY> m_entries;
    std::size_t m_threshold = 0;
};

// The arcs that one task list collects, by atom id and port pair.  A thread that runs several
// lists empties it with clear() between them and so allocates nothing once it has grown.
class TIS_CELL_ARC_TABLE
{
public:
    // Writes the arc (replacing one of the same ports); true when the pair was new.
    bool set_delay(unsigned atom_id, const DB_PORT_ID& source, const DB_PORT_ID& destination,
                   const TAPI_TIMING_EDGE_DELAYS& delays, int unateness);
    // Copies the arc's delays and unateness; false, outputs untouched, when there is none.
    bool get_delay(unsigned atom_id, const DB_PORT_ID& source, const DB_PORT_ID& destination,
                   TAPI_TIMING_EDGE_DELAYS* delays, int* unateness) const;
    void clear();
    // Calls f(atom_id, arcs) for every atom, arcs in the vector f is given: atoms and arcs in
    // the order that light hash tables of atoms and of each atom's port pairs, filled alike,
    // visit them.
    template <class F>
    void for_each_atom(F&& f) const
    {
        m_atoms.for_each([this, &f](unsigned atom_id, std::uint32_t index) {
            m_ordered.clear();
            m_arcs[index].for_each(
                [this](const TIS_PORT_PAIR_KEY&, const TAPI_TIMING_EDGE_ARC& arc) { m_ordered.push_back(arc); });
            f(atom_id, static_cast<const std::vector<TAPI_TIMING_EDGE_ARC>&>(m_ordered));
        });
    }

private:
    using ARC_CHAINS = TIS_REUSED_CHAINS<TIS_PORT_PAIR_KEY, TAPI_TIMING_EDGE_ARC, TIS_PORT_PAIR_HASH>;
    // Atom id -> its place in m_arcs.
    TIS_REUSED_CHAINS<unsigned, std::uint32_t, QTL_HASH_LITE_BUCKET<unsigned>> m_atoms;
    // The arcs of each atom; the first m_atoms.size() are in use, the others wait emptied.
    std::vector<ARC_CHAINS> m_arcs;
    mutable std::vector<TAPI_TIMING_EDGE_ARC> m_ordered;  // for_each_atom's scratch
};

class TIS_PHYSICAL_TIMING_DELAY_CACHE
{
public:
    // An atom's arcs lie in its entry (one load less per lookup than a pointer to them).
    using CELL_ARC_TABLE = QTL_HASH_LITE<unsigned, TIS_TIMING_CELL_ARCS>;
    using RE_DELAY_TABLE = QTL_HASH_LITE<unsigned, TAPI_TIMING_EDGE_DELAYS*>;

    TIS_PHYSICAL_TIMING_DELAY_CACHE();
    ~TIS_PHYSICAL_TIMING_DELAY_CACHE();
    TIS_PHYSICAL_TIMING_DELAY_CACHE(const TIS_PHYSICAL_TIMING_DELAY_CACHE&) = delete;
    TIS_PHYSICAL_TIMING_DELAY_CACHE& operator=(const TIS_PHYSICAL_TIMING_DELAY_CACHE&) = delete;

    // Empties both tables (their bucket arrays back to the first size).  No lock.
    void clear();
    // Enters a gid without delays unless it is there already.  Locks.
    void add_re_gid(unsigned gid);
    // Stores a gid's delays: true when it had none or `overwrite` is set, false (delays kept)
    // otherwise.  A gid never added is the fatal internal error "it != m_re_delay_db.end()".
    // Locks.
    bool set_re_delay(unsigned gid, const TAPI_TIMING_EDGE_DELAYS& delays, bool overwrite);
    // Copies a gid's delays; false, output untouched, when absent or without delays.  No lock.
    bool get_re_delay(unsigned gid, TAPI_TIMING_EDGE_DELAYS* delays) const;
    // Replaces, atom by atom, the cached arcs of every atom of the table.  No lock.
    void store_cell_arcs(const TIS_CELL_ARC_TABLE& table);
    // Gives the atom the `count` arcs at `arcs` (an entry is made for an atom without one): lent
    // to a new entry or one without arcs, which the memory must outlive (keep_block), copied
    // into an entry that had arcs (a run that replaces arcs leaves no lent memory unused).  The
    // entry's old arcs are freed.  No lock.
    void take_cell_arcs(unsigned atom_id, TAPI_TIMING_EDGE_ARC* arcs, std::size_t count);
    // Keeps `block`, which holds arcs lent to entries, until the cache is cleared or destroyed,
    // then gives it back through `give_back`.  No lock.
    void keep_block(void* block, void (*give_back)(void*));
    // The delays of the atom's first arc between the two ports; false, output untouched, when
    // there is none.  No lock.
    bool get_cell_delay(unsigned atom_id, const DB_PORT_ID& source, const DB_PORT_ID& destination,
                        TAPI_TIMING_EDGE_DELAYS* delays) const;
    // Replaces `arcs` by a copy of the atom's arcs; false, `arcs` untouched, for an atom
    // without entry.  No lock.
    bool get_cell_arcs(unsigned atom_id, std::vector<TAPI_TIMING_EDGE_ARC>& arcs) const;

    // Saves or reads the two tables (not the mutexes).  An atom's arcs are saved as a record of
    // their own; a record read back hands its arcs to the atom's entry, and its emptied shell is
    // kept until the cache is cleared or destroyed.
    void operator<<(PDB_SEGMENT_TEMPLATE<PDB_DDB_SEG_BASE>& seg);
    static PDB_CLASS_THUNK<TIS_PHYSICAL_TIMING_DELAY_CACHE> s_thunk;
    // A refused read: forgets the store's objects that the destructor would free (the
    // framework releases each of them on its own), then the destructor runs.
    void pdb_unlink() noexcept;

private:
    // The timing store and the routing-delay engine look entries up directly (no lock).
    friend class TIS_MANAGER_IMPL;
    friend class TIS_PHYSICAL_TIMING_API;
    friend class TIS_ADVANCED_SPICE_RC_BODY;

    void delete_values();
    // The delays of the first arc between the two ports among an atom's arcs.
    static bool find_cell_delay(const TIS_TIMING_CELL_ARCS& arcs, const DB_PORT_ID& source,
                                const DB_PORT_ID& destination, TAPI_TIMING_EDGE_DELAYS* delays);

    // Gives back the kept blocks (after the entries that refer to them are gone).
    void give_back_blocks();

    CELL_ARC_TABLE m_cell_arcs;
    RE_DELAY_TABLE m_re_delay_db;
    // Blocks whose arcs are lent to entries, with the function that takes each back.
    std::vector<std::pair<void*, void (*)(void*)>> m_kept_blocks;
    // The records read from a store, emptied into m_cell_arcs; owned.
    std::vector<TIS_TIMING_CELL_ARCS*> m_read_records;
    THR_MUTEX_OBJ m_re_delay_db_mutex;
};
