// The hard-block physical timing interface of one timing store (one timing model and corner):
// it gives the hard blocks of a compiled netlist their cell delays.  Each block's physical
// timing netlist comes from the device library (BCM_TIMING_NETLIST_MANAGER), a block
// annotator maps its arcs onto the ports of the block's atoms, and the results stay in the
// interface's delay cache, where the store's queries read them.
//
// The store creates the interface on its first hard-block request and deletes it with itself.
// The interface owns the block-netlist manager, one annotator per netlist type and the cache;
// only the model, the corner, the cache and the store are saved, the rest is transient and
// built again on the first annotation of a loaded interface.
//
// Runs.  annotate_bcm_netlist (the whole netlist, after emptying the cache) and
// incremental_annotate_timing (a list of atoms) turn the atoms into task lists, one task per
// block netlist type of an atom.  Lists whose blocks hold only logic-cell, register, LUT-RAM
// and RAM atoms run in parallel on the base library's job service, every other list on the
// calling thread.  Set-up, loading and the serial lists run on the calling thread; during the
// parallel share the annotators and the netlist manager are only read, and two parallel lists
// never touch the same atom.  The store must not query the cache while a run is in progress.
//
// TIS_U2B_PROXY is the per-run view of the chip's block configuration database and hard-block
// netlist; it restores the netlist database's next atom id when it made block contents.
#pragma once

#include <algorithm>
#include <atomic>
#include <bitset>
#include <cstdint>
#include <list>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "b2t_translator.h"
#include "bcm_timing.h"
#include "cdb_atom_netlist.h"
#include "dat_timing_models.h"
#include "dstr_enums_fwd.h"
#include "pdb_fwd.h"
#include "par.h"
#include "qtl_hash.h"
#include "tis_delay_map.h"
#include "tis_physical_timing_annotator.h"
#include "tis_physical_timing_delay_cache.h"

class CDB_CHIP_DB_ENTRY;
class DYGR_DIE_INFO;
class TIS_MANAGER_IMPL;
class U2B_BCM_CONTENT;
class U2B_BCM_NETLIST;
class U2B_CONFIG_DB;

class TIS_U2B_PROXY
{
public:
    TIS_U2B_PROXY(CDB_CHIP_DB_ENTRY* chip_entry, bool post_fit);
    ~TIS_U2B_PROXY();
    TIS_U2B_PROXY(const TIS_U2B_PROXY&) = delete;
    TIS_U2B_PROXY& operator=(const TIS_U2B_PROXY&) = delete;

    bool is_post_fit() const { return m_is_post_fit; }
    CDB_CHIP_DB_ENTRY* get_chip_entry() const { return m_chip_entry; }
    U2B_CONFIG_DB* get_u2b_config_db() const { return m_u2b_config_db; }
    // The content of the block that holds the atom (filling `atoms` with the block's atoms),
    // or null.  A content the proxy translated belongs to the proxy; one of the hard-block
    // netlist stays the netlist's.
    U2B_BCM_CONTENT* get_bcm_content(const CDB_ATOM_NODE* atom, U2B_ATOM_CONTENT& atoms, int netlist_type);
    // The same content; the atoms of a block that the hard-block netlist holds are lent as its
    // own list (`block_atoms`, valid while the netlist lives), any other block's fill `atoms`
    // (`block_atoms` then null).
    U2B_BCM_CONTENT* get_bcm_content(const CDB_ATOM_NODE* atom, const U2B_ATOM_CONTENT*& block_atoms,
                                     U2B_ATOM_CONTENT& atoms, int netlist_type);
    // The atoms of the block at a place of get_block_index when the hard-block netlist holds
    // its content (else null): those get_bcm_content lends for any type but the DQS
    // I/O-register ones.  Only reads, like get_block_index.
    const U2B_ATOM_CONTENT* get_block_atoms(int block_index) const;
    // The same content with the atom's block place of get_block_index.
    U2B_BCM_CONTENT* get_bcm_content(const CDB_ATOM_NODE* atom, int block_index,
                                     const U2B_ATOM_CONTENT*& block_atoms, U2B_ATOM_CONTENT& atoms, int netlist_type);
    // The place of the atom's block in the hard-block netlist, -1 when it has none there.  Only
    // reads: threads may ask at once while no content is made.
    int get_block_index(const CDB_ATOM_NODE* atom) const;
    // The same for the atom of that id.
    int get_block_index(unsigned atom_id) const;

private:
    CDB_CHIP_DB_ENTRY* m_chip_entry;
    bool m_is_post_fit;
    bool m_owns_u2b_config_db;
    unsigned m_saved_next_atom_id;
    std::vector<U2B_BCM_CONTENT*> m_created_bcm_contents;
    U2B_CONFIG_DB* m_u2b_config_db;
    U2B_BCM_NETLIST* m_bcm_netlist;
};

// The memory of the blocks that runs keep their records in (BLOCK_BYTES each), kept by the
// process from one run to the next: a run after the first takes blocks its predecessors gave
// back instead of memory the heap may have handed back to the system between the runs (touched
// anew, that costs a page fault a page).  At most MAX_KEPT_BYTES are kept; threads may take and
// give back at once.  The suite's bounded free list (suite_block_free_list.h) keeps them.
class TIS_RECORD_BLOCK_POOL
{
public:
    static constexpr std::size_t BLOCK_BYTES = 65536;
    static constexpr std::size_t ALIGNMENT = 64;
    static constexpr std::size_t MAX_KEPT_BYTES = std::size_t{16} << 20;
    // A block of BLOCK_BYTES aligned to ALIGNMENT.
    static void* take();
    // Takes back a block of take() whose records are destroyed.
    static void give_back(void* block);
};

// One block netlist to annotate.
struct TIS_ANNOTATION_TASK
{
    int m_netlist_type = TINFO_NETLIST_INVALID;
    U2B_ATOM_CONTENT m_atom_content;
    // The hard-block netlist's own list of the block's atoms, lent in place of m_atom_content
    // (then empty); null when m_atom_content holds them.
    const U2B_ATOM_CONTENT* m_block_atoms = nullptr;
    U2B_BCM_CONTENT* m_bcm_content = nullptr;
    bool m_is_incremental = false;

    const U2B_ATOM_CONTENT& get_atoms() const { return m_block_atoms != nullptr ? *m_block_atoms : m_atom_content; }
};

// The tasks of one atom, in the order of its netlist types: m_count tasks from m_first on,
// side by side in the run's task records.
struct TIS_ANNOTATION_TASK_LIST
{
    TIS_ANNOTATION_TASK* m_first = nullptr;
    std::size_t m_count = 0;

    TIS_ANNOTATION_TASK* begin() const { return m_first; }
    TIS_ANNOTATION_TASK* end() const { return m_first + m_count; }
};

struct TIS_ANNOTATION_JOB;

// The arcs of one atom that a list of a job stored, in the share of the thread that ran the
// list: the record, then its m_count arcs right after it.  The hand-over lends the arcs to the
// cache's entry of the atom (copies them into an entry that had arcs), and the cache keeps the
// share's blocks: a thread of the job allocates nothing per atom, and no arc is copied again.
struct TIS_STORED_ARCS
{
    TIS_STORED_ARCS* m_next;  // the item's next atom, in the order stored
    unsigned m_atom_id;
    std::uint32_t m_count;

    TAPI_TIMING_EDGE_ARC* arcs() { return reinterpret_cast<TAPI_TIMING_EDGE_ARC*>(this + 1); }
};
static_assert(sizeof(TIS_STORED_ARCS) % alignof(TAPI_TIMING_EDGE_ARC) == 0 &&
              sizeof(TAPI_TIMING_EDGE_ARC) % alignof(TIS_STORED_ARCS) == 0);

// What one thread of a run's job keeps across the lists it runs: its arc table, emptied after
// each list, and the atoms its items stored, with their arcs, in blocks of TIS_RECORD_BLOCK_POOL
// (a record too large for one in memory of its own).  The blocks go to the delay cache with the
// shares, which lend their arcs to its entries: no item needs a list of its own from the heap.
struct alignas(64) TIS_ANNOTATION_SHARE
{
    TIS_ANNOTATION_SHARE() = default;
    TIS_ANNOTATION_SHARE(const TIS_ANNOTATION_SHARE&) = delete;
    TIS_ANNOTATION_SHARE& operator=(const TIS_ANNOTATION_SHARE&) = delete;
    // Gives back the blocks not handed to a cache (the records need no destruction).
    ~TIS_ANNOTATION_SHARE();

    // Copies the atom's arcs into this share and appends them to the item's stored atoms.
    void store_arcs(TIS_ANNOTATION_JOB& item, unsigned atom_id, const std::vector<TAPI_TIMING_EDGE_ARC>& arcs);
    // Hands every block to `cache`, which keeps them while its entries may refer to them.
    void hand_blocks_to(TIS_PHYSICAL_TIMING_DELAY_CACHE& cache);

    TIS_CELL_ARC_TABLE m_table;

private:
    // Pooled blocks (m_blocks) and blocks of their own size for records too large for one
    // (m_large_blocks), each linking the one before in its first bytes; records fill the newest
    // pooled block up to m_cursor.
    void* m_blocks = nullptr;
    void* m_large_blocks = nullptr;
    unsigned char* m_cursor = nullptr;
    unsigned char* m_end = nullptr;
};

// The shares of one job: a thread takes one of its own with its first list (no thread runs
// lists of the job without taking one, so `count` = the number of lists always suffices).  The
// shares' blocks go to `cache` when they go (also when the job failed: items handed over lent
// their arcs).
class TIS_ANNOTATION_SHARES
{
public:
    TIS_ANNOTATION_SHARES(std::size_t count, TIS_PHYSICAL_TIMING_DELAY_CACHE* cache);
    TIS_ANNOTATION_SHARES(const TIS_ANNOTATION_SHARES&) = delete;
    TIS_ANNOTATION_SHARES& operator=(const TIS_ANNOTATION_SHARES&) = delete;
    ~TIS_ANNOTATION_SHARES();
    // The calling thread's share; the first call of a thread takes the next one.
    TIS_ANNOTATION_SHARE& get_own_share();

private:
    const std::uint64_t m_run;  // distinct for every object made in the process
    const std::size_t m_count;
    TIS_PHYSICAL_TIMING_DELAY_CACHE* const m_cache;
    const std::unique_ptr<TIS_ANNOTATION_SHARE[]> m_shares;
    std::atomic<std::size_t> m_taken{0};
};

class TIS_ANNOTATION_HAND_OVER;

// A work item of run_task_list: task lists that run one after another, in order, on one thread
// (a job hands its threads a few neighbouring lists per item, so that the taking of items costs
// little beside the lists).  The run that makes the records (jobs, task lists and tasks, each
// kind in blocks of its own) owns them and frees them after the last list ran.
struct TIS_ANNOTATION_JOB
{
    TIS_PHYSICAL_TIMING_API* m_api;
    TIS_ANNOTATION_TASK_LIST* const* m_task_lists;  // m_list_count of them
    std::size_t m_list_count;
    TIS_U2B_PROXY* m_proxy;
    int m_mode;
    // Lists run on the calling thread: the table they fill and empty (null: one of their
    // own); their arcs go straight into the cache.
    TIS_CELL_ARC_TABLE* m_table = nullptr;
    // Lists of the job: the job's shares (the table of the thread that runs them), the arcs
    // of every atom the item's lists stored, in the order stored (kept in the share of the
    // thread that ran them), and the hand-over that takes them to the cache once the item is
    // done (as item m_index of the job).
    TIS_ANNOTATION_SHARES* m_shares = nullptr;
    TIS_STORED_ARCS* m_first_stored = nullptr;
    TIS_STORED_ARCS* m_last_stored = nullptr;
    TIS_ANNOTATION_HAND_OVER* m_hand_over = nullptr;
    std::size_t m_index = 0;
};

// The hand-over of a job's arcs to the cache, item after item in the order of the job's items
// (so that the cache takes them as the lists would have stored them one after another), while
// the job still runs: a thread that finishes an item hands over the finished items from the
// first one not handed over yet (a few at a time), unless another thread is at it (no thread
// waits for it).
// finish() hands over the rest once the job has returned.  The cache's cell arcs are written by
// one thread at a time, and by no other code while the job runs.
class TIS_ANNOTATION_HAND_OVER
{
public:
    // For a job of up to `count` items.
    TIS_ANNOTATION_HAND_OVER(TIS_PHYSICAL_TIMING_DELAY_CACHE* cache, std::size_t count);
    TIS_ANNOTATION_HAND_OVER(const TIS_ANNOTATION_HAND_OVER&) = delete;
    TIS_ANNOTATION_HAND_OVER& operator=(const TIS_ANNOTATION_HAND_OVER&) = delete;

    // Adds the job's next item (before the job runs), which then hands over through this.
    void add_item(TIS_ANNOTATION_JOB* item);
    // Item `index` is done (on the thread that ran it): hands over what is ready.
    void item_done(std::size_t index);
    // After the job: hands over every item not handed over yet.
    void finish();

private:
    // Hands over the finished items from m_next on, unless another thread is at it.
    void hand_over_ready();
    static constexpr std::size_t HAND_OVER_BURST = 4;
    void hand_over(TIS_ANNOTATION_JOB& item);

    TIS_PHYSICAL_TIMING_DELAY_CACHE* const m_cache;
    const std::size_t m_count;
    std::vector<TIS_ANNOTATION_JOB*> m_items;
    const std::unique_ptr<std::atomic<bool>[]> m_done;
    std::size_t m_next = 0;  // the first item not handed over; guarded by m_busy
    std::atomic<bool> m_busy{false};
};

// Where the loader gets its annotators from.  Normally it makes the class that the netlist type
// names; a provider registered here makes them instead (tests put a recording double in place).
class TIS_BLOCK_ANNOTATOR_PROVIDER
{
public:
    virtual ~TIS_BLOCK_ANNOTATOR_PROVIDER() = default;
    // A new annotator for the type, owned by the interface.
    virtual TIS_PHYSICAL_TIMING_ANNOTATOR* create_block_annotator(int netlist_type,
                                                                  B2T_GENERIC_ATOM_TRANSLATOR* translator,
                                                                  TIS_PHYSICAL_TIMING_API* api, bool debug,
                                                                  bool use_dmfs, bool prefit_enabled) = 0;
};

// Registers the provider (not owned; null: the netlist types' own classes again).  Register it
// before a run starts and withdraw it after the run.
void tis_register_block_annotator_provider(TIS_BLOCK_ANNOTATOR_PROVIDER* provider);

class TIS_PHYSICAL_TIMING_API
{
public:
    // What a store file's reader constructs: timing model -1, corner 0, no store.
    TIS_PHYSICAL_TIMING_API();
    TIS_PHYSICAL_TIMING_API(TIS_MANAGER_IMPL* manager, dat_timing_models model, DEV_TIMING_MODEL_ENUM corner);
    ~TIS_PHYSICAL_TIMING_API();
    TIS_PHYSICAL_TIMING_API(const TIS_PHYSICAL_TIMING_API&) = delete;
    TIS_PHYSICAL_TIMING_API& operator=(const TIS_PHYSICAL_TIMING_API&) = delete;
    void operator<<(PDB_SEGMENT_TEMPLATE<PDB_DDB_SEG_BASE>& seg);
    static PDB_CLASS_THUNK<TIS_PHYSICAL_TIMING_API> s_thunk;
    // A refused read: forgets the store's objects that the destructor would free (the
    // framework releases each of them on its own), then the destructor runs.
    void pdb_unlink() noexcept;

    // The whole netlist of the chip, after emptying the cache.  Always true.
    bool annotate_bcm_netlist(CDB_CHIP_DB_ENTRY* chip_entry, bool post_fit);
    // A run over a range of the chip's atom netlist (not incremental) / over a list of atoms
    // (incremental: routing-element delays may be overwritten).  Mode 0 post-fit, 1 pre-fit.
    // True once the run is over.
    bool annotate_timing(TIS_U2B_PROXY* proxy, CDB_ATOM_NODE_ITERATOR first, CDB_ATOM_NODE_ITERATOR end, int mode);
    bool incremental_annotate_timing(TIS_U2B_PROXY* proxy, std::list<CDB_ATOM_NODE*>::const_iterator first,
                                     std::list<CDB_ATOM_NODE*>::const_iterator end, int mode);
    // Runs the lists of one TIS_ANNOTATION_JOB (the job service's work function) and frees the
    // atom contents of their tasks; the records themselves stay with the run.
    static void run_task_list(void* job);

    // The cached delays between two ports of an atom, merged by output edge (also when no arc
    // matched: the merge then works on the caller's values).  False without cache, for a null
    // atom, an atom without cached arcs or a pair without arc.
    bool get_cell_delay(TAPI_TIMING_EDGE_DELAYS* delays, CDB_ATOM_NODE* atom, const DB_PORT_ID& from,
                        const DB_PORT_ID& to) const;
    const TIS_PHYSICAL_TIMING_DELAY_CACHE* get_delay_cache() const { return m_delay_cache; }
    TIS_PHYSICAL_TIMING_DELAY_CACHE* get_delay_cache() { return m_delay_cache; }
    TIS_MANAGER_IMPL* get_manager_impl() const { return m_manager_impl; }
    dat_timing_models get_timing_model() const { return m_timing_model; }
    DEV_TIMING_MODEL_ENUM get_timing_corner() const { return m_timing_corner; }
    bool is_transient_info_initialized() const { return m_transient_info_initialized; }

    void initialize_transient_info(CDB_CHIP_DB_ENTRY* chip_entry, const std::vector<TINFO_NETLIST_ENUM>& types);
    void load_timing_corners(CDB_CHIP_DB_ENTRY* chip_entry, const std::vector<TINFO_NETLIST_ENUM>& types);
    // The netlist types of the atoms not seen before, in the order of first sight (and now
    // seen).
    std::vector<TINFO_NETLIST_ENUM> collect_new_netlist_types(CDB_ATOM_NODE_ITERATOR first,
                                                              CDB_ATOM_NODE_ITERATOR end);
    std::vector<TINFO_NETLIST_ENUM> collect_new_netlist_types(std::list<CDB_ATOM_NODE*>::const_iterator first,
                                                              std::list<CDB_ATOM_NODE*>::const_iterator end);
    // Decides once per type whether it is annotated and makes its annotator.
    void load_block_annotator(int netlist_type);
    // The type's annotator (null: none); the type must have been loaded.
    TIS_PHYSICAL_TIMING_ANNOTATOR* get_block_annotator(int netlist_type) const;
    // The information dump of every block netlist: "<prefix><timing model string>.info".
    void dump_netlists(const std::string& prefix);
    // The speed grade, model and corner as lower-case text ("6_slow_1100mv_85c").
    std::string get_timing_model_string() const;
    DYGR_DIE_INFO* get_dygr_die_info() const;
    // False, with -1 in all three, for an atom without location.
    bool get_atom_location(const CDB_ATOM_NODE* atom, int* x, int* y, int* sub_location) const;
    void set_uncertainty_by_iterm(CDB_ATOM_ITERM* iterm, tis_delay_adder_types adder, int rise, int fall,
                                  int min_rise, int min_fall);
    void set_uncertainty_by_oterm(CDB_ATOM_OTERM* oterm);

private:
    template <class ITERATOR>
    bool run_annotation(TIS_U2B_PROXY* proxy, ITERATOR first, ITERATOR end, int mode, bool incremental,
                        bool parallel_switch);
    // The records of a run, of one kind, in blocks of about 64 KiB that are never copied or
    // moved: `take(n)` hands out n default-initialised records side by side, `give_back(n)`
    // returns the last n of them.  All go at once with the object.  The blocks' memory comes
    // from TIS_RECORD_BLOCK_POOL (a larger block than a pooled one from the heap).
    template <class T>
    class RECORD_BLOCKS
    {
    public:
        RECORD_BLOCKS() = default;
        RECORD_BLOCKS(const RECORD_BLOCKS&) = delete;
        RECORD_BLOCKS& operator=(const RECORD_BLOCKS&) = delete;
        ~RECORD_BLOCKS()
        {
            for (const BLOCK& block : m_blocks)
            {
                std::destroy_n(block.m_records, block.m_capacity);
                if (pooled(block.m_capacity))
                    TIS_RECORD_BLOCK_POOL::give_back(block.m_records);
                else
                    ::operator delete(block.m_records, std::align_val_t{alignof(T)});
            }
        }
        T* take(std::size_t count)
        {
            if (count > static_cast<std::size_t>(m_end - m_next))
                start_block(count);
            T* const records = m_next;
            m_next += count;
            return records;
        }
        void give_back(std::size_t count) { m_next -= count; }
        // Calls f(record) for every record taken, in order.
        template <class F>
        void for_each(F&& f) const
        {
            for (std::size_t b = 0; b < m_blocks.size(); ++b)
            {
                const T* const first = m_blocks[b].m_records;
                const T* const end = b + 1 < m_blocks.size() ? first + m_blocks[b].m_used : m_next;
                for (const T* record = first; record != end; ++record)
                    f(*record);
            }
        }

    private:
        static_assert(alignof(T) <= TIS_RECORD_BLOCK_POOL::ALIGNMENT);
        static constexpr std::size_t BLOCK_RECORDS =
            sizeof(T) <= TIS_RECORD_BLOCK_POOL::BLOCK_BYTES ? TIS_RECORD_BLOCK_POOL::BLOCK_BYTES / sizeof(T) : 1;
        // Whether a block of `capacity` records takes its memory from the pool: a whole block
        // of records that fit in a pooled block (a record larger than a pooled block has one
        // of its own size).
        static constexpr bool pooled(std::size_t capacity)
        {
            return capacity == BLOCK_RECORDS && sizeof(T) <= TIS_RECORD_BLOCK_POOL::BLOCK_BYTES;
        }
        struct BLOCK
        {
            T* m_records;
            std::size_t m_capacity;
            std::size_t m_used;  // kept once the next block starts
        };
        void start_block(std::size_t count)
        {
            if (!m_blocks.empty())
                m_blocks.back().m_used = static_cast<std::size_t>(m_next - m_blocks.back().m_records);
            const std::size_t capacity = std::max(count, BLOCK_RECORDS);
            void* const memory = pooled(capacity)
                                     ? TIS_RECORD_BLOCK_POOL::take()
                                     : ::operator new(capacity * sizeof(T), std::align_val_t{alignof(T)});
            // Default-initialised, as new T[capacity] would make them.
            T* const records = static_cast<T*>(memory);
            for (std::size_t i = 0; i < capacity; ++i)
                ::new (static_cast<void*>(records + i)) T;
            m_blocks.push_back({records, capacity, 0});
            m_next = records;
            m_end = m_next + capacity;
        }
        std::vector<BLOCK> m_blocks;
        T* m_next = nullptr;
        T* m_end = nullptr;
    };
    // The atoms of a range, in range order, with what the set-up asks of each: its id, its
    // netlist types and its block's place in the hard-block netlist.  The calling thread walks
    // the range once, noting only the atoms; the rest of each entry is filled by the questions,
    // pure reads asked part by part (ATOM_PART_SIZE atoms), on the job service beside each other
    // when the run is parallel.  An atom of one type (the common case) keeps it in its entry;
    // the types of any other atom lie in its part's m_more_types.
    struct ATOM_TYPES
    {
        struct ENTRY
        {
            const CDB_ATOM_NODE* m_atom;
            unsigned m_id;
            CDB_ATOM_TYPE m_atom_type;
            int m_block_index;          // in the hard-block netlist (-1 none), when m_block_asked
            TINFO_NETLIST_ENUM m_type;  // the type of an atom of one type
            std::uint32_t m_count;      // the atom's number of types
            std::uint32_t m_first;      // where the types of an atom of several lie in m_more_types
            // With m_proxy set, the block's place is asked beside the types, except for an atom
            // that the block of the part's entry before it holds (a list of that entry marks it
            // handled, so it is seldom needed; the set-up asks for it then).
            bool m_block_asked;
            // When asked, for an atom whose block the hard-block netlist holds: where the ids of
            // the block's atoms that a list of it marks handled lie in the part's m_marks, and
            // whether an atom of the block makes the list serial.
            bool m_block_members_known;
            bool m_block_serial;
            std::uint32_t m_marks_first;
            std::uint32_t m_mark_count;
        };
        static constexpr std::size_t ATOM_PART_SIZE = 32;
        struct PART
        {
            // Written by the calling thread as it walks the range: the part's atoms, in order.
            // The question fills the entries, which the calling thread never wrote, so the
            // thread that asks takes only the few lines of this list from it.
            ATOM_TYPES* m_owner;
            std::size_t m_index;  // in m_owner->m_parts
            std::size_t m_count;  // entries in use
            const CDB_ATOM_NODE* m_atoms[ATOM_PART_SIZE];
            ENTRY m_entries[ATOM_PART_SIZE];
            std::vector<TINFO_NETLIST_ENUM> m_more_types;
            std::vector<unsigned> m_marks;
            // The part's types in the order of first sight (a type out of the numbered range as
            // often as met).
            std::vector<TINFO_NETLIST_ENUM> m_met;
            unsigned m_least_id;  // of its atoms
            unsigned m_greatest_id;

            const TINFO_NETLIST_ENUM* types_of(const ENTRY& entry) const
            {
                return entry.m_count == 1 ? &entry.m_type : m_more_types.data() + entry.m_first;
            }
        };

        B2T_GENERIC_TRANSLATOR_MANAGER* m_translators = nullptr;
        const TIS_U2B_PROXY* m_proxy = nullptr;  // null: blocks' places not asked
        RECORD_BLOCKS<PART> m_part_records;
        std::vector<PART*> m_parts;  // in range order, each full but the last
        std::size_t m_atom_count = 0;
        unsigned m_least_id = 0;  // of the atoms, when there are any
        unsigned m_greatest_id = 0;
    };
    // The netlist types of the range's atoms not seen before, in the order of first sight (and
    // now seen); with `atom_types`, also what the set-up asks of each atom.  The questions are
    // spread over `threads` threads of the job service (policy as for the parallel lists) when
    // there are more than one, and then also ask for the blocks' places in the proxy's
    // hard-block netlist.
    template <class ITERATOR>
    std::vector<TINFO_NETLIST_ENUM> collect_types(ITERATOR first, ITERATOR end, ATOM_TYPES* atom_types = nullptr,
                                                  const TIS_U2B_PROXY* proxy = nullptr, int threads = 0,
                                                  PUT_THREAD_POLICY policy = PUT_THREAD_POLICY_EXACT);
    // Answers the set-up's questions for the atoms of one ATOM_TYPES::PART (a job's work
    // function).
    static void ask_atom_part(void* part);
    // The part's entry of the atom, looked for from entry `from` on, then before it; null when
    // the atom is not in the part.
    static const ATOM_TYPES::ENTRY* find_part_entry(const ATOM_TYPES::PART& part, std::size_t from,
                                                    const CDB_ATOM_NODE* atom);
    // False for a numbered type in `met`, which it joins; true for any other type (one out of
    // the numbered range is looked up in the set of seen types each time).
    static bool is_first_sight(TINFO_NETLIST_ENUM type, std::bitset<TINFO_NETLIST_MAX>& met);
    // Adds the types in `types` not in `met` to it and those never seen to `result`.
    void note_types(const TINFO_NETLIST_ENUM* types, std::size_t count, std::bitset<TINFO_NETLIST_MAX>& met,
                    std::vector<TINFO_NETLIST_ENUM>& result);
    template <class ITERATOR>
    void write_dot_file(ITERATOR first, ITERATOR end, const std::string& file_name) const;
    void delete_transient_info();

    BCM_TIMING_NETLIST_MANAGER* m_bcm_timing_netlist_manager;
    B2T_GENERIC_TRANSLATOR_MANAGER* m_translator_manager;
    std::vector<TIS_PHYSICAL_TIMING_ANNOTATOR*> m_block_annotators;
    std::vector<bool> m_load_block_annotator;
    QTL_HASH<int, bool> m_seen_netlist_types;  // a set: the value is unused
    bool m_dump_debug_info;
    bool m_dump_debug_dot;
    bool m_transient_info_initialized;
    dat_timing_models m_timing_model;
    DEV_TIMING_MODEL_ENUM m_timing_corner;
    TIS_PHYSICAL_TIMING_DELAY_CACHE* m_delay_cache;
    TIS_MANAGER_IMPL* m_manager_impl;
};
