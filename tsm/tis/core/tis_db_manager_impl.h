// The implementation of the timing store database and its list of saved stores.
//
// The list maps (model, corner) to three flags: a store file exists, its contents are valid,
// the store in memory was declared valid.  Looking a pair up creates its entry with all three
// false.  The single database lives in static storage; at unload it writes the list only when
// entries it changed are not written yet (never in no-file mode), keeps every exception inside,
// and frees the stores it holds.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "pdb_fwd.h"
#include "tis_db_manager.h"

class MEM_SEGMENT;
class CDB_CMP_ENTRY;
class CDB_CHIP_DB_ENTRY;

// What a failed read or write of a store file or of the list met: the file and why.
struct TIS_ARCHIVE_FAILURE
{
    std::string file;
    std::string reason;
};

class TIS_DB_MANAGER_PERSISTENT_INFO
{
public:
    class MANAGER_ENTRY_MAP_PAYLOAD
    {
    public:
        void operator<<(PDB_SEGMENT_TEMPLATE<PDB_DDB_SEG_BASE>& seg);
        static PDB_CLASS_THUNK<MANAGER_ENTRY_MAP_PAYLOAD> s_thunk;
        // A refused read destroys the object: it holds no other object of the store.
        void pdb_unlink() noexcept {}

        bool m_exists_on_disk = false;
        bool m_is_valid_on_disk = false;
        bool m_is_valid_in_memory = false;
    };
    using KEY = std::pair<dat_timing_models, DEV_TIMING_MODEL_ENUM>;

    void operator<<(PDB_SEGMENT_TEMPLATE<PDB_DDB_SEG_BASE>& seg);
    static PDB_CLASS_THUNK<TIS_DB_MANAGER_PERSISTENT_INFO> s_thunk;
    // A refused read destroys the object: it holds no other object of the store.
    void pdb_unlink() noexcept {}

    MANAGER_ENTRY_MAP_PAYLOAD& entry(dat_timing_models model, DEV_TIMING_MODEL_ENUM corner)
    {
        return m_manager_map[KEY(model, corner)];
    }

    // A pair that names a store: a model of 0 to 3 and a timing corner (tis_is_timing_corner).
    // Only such pairs enter the map: the database refuses other pairs, and a read list skips
    // the entries of other pairs.
    static bool is_store_key(const KEY& key);

    std::map<KEY, MANAGER_ENTRY_MAP_PAYLOAD> m_manager_map;
    // Not stored: the keys of the entries that the last read skipped, for the database to tell.
    std::vector<KEY> m_skipped_entries;
};

// What identifies the design and routing that a saved store was computed or read for, and the
// store file it was saved with.  Kept in its own file beside the store (the store's archive's
// segment ".design"), so that store files keep their format; a store file without one (saved
// by an earlier version) vouches for no design and is read as not valid.
class TIS_STORE_DESIGN_INFO
{
public:
    void operator<<(PDB_SEGMENT_TEMPLATE<PDB_DDB_SEG_BASE>& seg);
    static PDB_CLASS_THUNK<TIS_STORE_DESIGN_INFO> s_thunk;
    // A refused read destroys the object: it holds no other object.
    void pdb_unlink() noexcept {}

    // The digest of the design and its routing (tis_design_digest) that the store was computed
    // or read for; all zero when it was neither (such a record vouches for no design: its store
    // is not valid, also in a record of an earlier version, which wrote zero for a store made
    // while no design was open).
    std::uint64_t m_design_digest[2] = {0, 0};
    // The digest of the store file's bytes as they were written when the store had been declared
    // valid (set_valid_in_memory) before its save, and that digest with every bit inverted when it
    // had not: the record vouches for those bytes alone, whatever the list says of the pair.  (A
    // record of an earlier version, which held the plain digest, reads as vouching as before.)
    std::uint64_t m_store_digest[2] = {0, 0};
    // The operating conditions the store held when it was saved (its voltage in millivolts and
    // junction temperature in degrees Celsius, TIS_MANAGER::set_voltage and set_temperature):
    // a caller whose store in memory has other conditions does not take it as valid.
    int m_voltage = 0;
    int m_temperature = 0;
};

// What a pair's record said when this process last changed the pair's list entry: the files as
// this process left them (or found them, for an invalidation).  An entry of this process that is
// not written yet is written into the list only while the record there is still this one: a
// record that changed since is another process's save, whose entry that process wrote.  The
// record file's identity counts as well as its bytes: every save puts a new file in place (a
// rename), so a later save is told from the earlier one even when it wrote the same bytes.
struct TIS_RECORD_SEEN
{
    bool found = false;  // a record was read (none, or one that cannot be read: false)
    std::uint64_t design[2] = {0, 0};
    std::uint64_t store[2] = {0, 0};
    // The record file: device, inode and status-change time (seconds, nanoseconds).
    std::uint64_t file[4] = {0, 0, 0, 0};

    bool operator==(const TIS_RECORD_SEEN&) const = default;
};

// What the record beside a store that was read says of the store's bytes.
enum class TIS_STORE_VOUCHED
{
    NO_RECORD,  // saved before records were kept: it vouches for no design, and is not valid
    VALID,      // saved after it was declared valid, for a design
    NOT_VALID,  // saved before it was declared valid, or for no design
};

class PLATFORM_FILE_LOCK;

class TIS_DB_MANAGER_IMPL final : public TIS_DB_MANAGER
{
public:
    explicit TIS_DB_MANAGER_IMPL(const std::string& rev_name);
    ~TIS_DB_MANAGER_IMPL() override;

    bool read_tis_manager(dat_timing_models model, DEV_TIMING_MODEL_ENUM corner) override;
    bool read_tis_manager(dat_timing_models model) override;
    bool load_tis_manager(dat_timing_models model, DEV_TIMING_MODEL_ENUM corner) override;
    bool load_tis_manager(dat_timing_models model) override;
    bool write_tis_manager(dat_timing_models model) override;
    void delete_tis_manager(dat_timing_models model) override;
    void delete_tis_manager_from_disk(dat_timing_models model, DEV_TIMING_MODEL_ENUM corner) override;
    void delete_all_tis_managers_from_disk(dat_timing_models model) override;
    bool get_timing_manager_file_time_stamp(std::int64_t& time_stamp, dat_timing_models model) override;
    bool is_tis_manager_valid_on_disk(dat_timing_models model, DEV_TIMING_MODEL_ENUM corner) override;
    void create_tis_manager(short size, dat_timing_models model) override;
    TIS_MANAGER* create_detached_tis_manager(short size, dat_timing_models model) override;
    TIS_MANAGER* get_tis_manager(dat_timing_models model) override;
    TIS_MANAGER_IMPL* get_tis_manager_impl(dat_timing_models model) override;
    void set_rev_name(const std::string& rev_name) override;
    void invalidate_all_tis_managers() override;
    void set_valid_in_memory(dat_timing_models model, DEV_TIMING_MODEL_ENUM corner) override;

    const std::string& get_rev_name() const { return m_rev_name; }
    TIS_DB_MANAGER_PERSISTENT_INFO* get_persistent_info() const { return m_persistent_info; }
    std::int64_t get_time_stamp(dat_timing_models model) const { return m_time_stamps[model]; }

    // "tiscmp.<model>_<corner>", lower case.
    static std::string get_tis_manager_type_name(dat_timing_models model, DEV_TIMING_MODEL_ENUM corner);
    static DEV_TIMING_MODEL_ENUM get_default_timing_corner(dat_timing_models model);
    // The file of a type name for this revision; empty when the revision name cannot name a
    // file in the project folder.
    std::string segment_file_name(const std::string& type_name) const;
    static bool is_no_file_mode();
    // The file of a type name as messages name it: the segment file, or the revision and type
    // names when the revision name names no file.
    std::string message_file_name(const std::string& type_name) const;

private:
    // With `valid_only`, a store whose record says it was saved before it was declared valid is
    // not taken (an info message names it).
    bool read_from_disk(dat_timing_models model, DEV_TIMING_MODEL_ENUM corner, bool valid_only);
    // load_tis_manager of an accepted pair; read_tis_manager's with `valid_only`.
    bool load_pair(dat_timing_models model, DEV_TIMING_MODEL_ENUM corner, bool valid_only);
    // The most that a store read for the open design may hold: a store of that many atoms.
    std::uint64_t max_store_size() const;
    // Writes the model's store's file and, beside it, the record of the design the store was
    // computed or read for (TIS_MANAGER_IMPL::get_computed_for) and of whether it is saved as valid.
    // `written` is the record as written.
    bool write_store_file(dat_timing_models model, DEV_TIMING_MODEL_ENUM corner, bool saved_valid,
                          TIS_RECORD_SEEN& written, TIS_ARCHIVE_FAILURE& failure);
    // Whether a record's design is the open one: never when either is not known (all zero: the
    // store was computed or read for no design, or no design is open now).
    // The record's digest is that of the pair (tis_pair_digest) of the open design.
    static bool is_open_design(const std::uint64_t (&design)[2], dat_timing_models model,
                               DEV_TIMING_MODEL_ENUM corner);
    // Why a store of the pair whose record is `info` does not answer for the caller: the record
    // names another design than the open one, or the pair's store in memory (when there is one)
    // has other operating conditions than the saved store.  Empty when it answers.
    std::string refuse_inputs(const TIS_STORE_DESIGN_INFO& info, dat_timing_models model,
                              DEV_TIMING_MODEL_ENUM corner) const;
    // Why the store read from `archive`, from bytes of digest `store`, is not used: they are not
    // the bytes that the record beside it was saved with, or that record names another design
    // than the open one.  Empty when it is used (also when there is no record, or one that names
    // no design: such a store is read as not valid); `vouched` then says what the record says of
    // those bytes, and `design` the design it names (zero without one).
    std::string refuse_design(const std::string& archive, const std::uint64_t (&store)[2], dat_timing_models model,
                              DEV_TIMING_MODEL_ENUM corner, TIS_STORE_VOUCHED& vouched,
                              std::uint64_t (&design)[2]) const;
    // Tells why the saved file of a pair that the list does not record as valid is not read: what
    // is at its name when that is no file, the design its record names when that is not the open
    // one, else that it was saved before it was marked valid, or invalidated since.
    void post_not_valid_on_disk(dat_timing_models model, DEV_TIMING_MODEL_ENUM corner) const;
    // Takes the list's lock; when another process holds it, an info message says that the write
    // waits for it.  False, with `why`, when it cannot be taken.
    bool take_list_lock(PLATFORM_FILE_LOCK& lock, std::string& why) const;
    // False when the list could not be written: with `failure`, what the write met goes there
    // for the caller to tell; without, an error message says it (unless the last list write
    // failed the same way and said so).
    bool write_list_file(TIS_ARCHIVE_FAILURE* failure = nullptr);
    // The list becomes the list as it is on disk now (read under `lock`, in its folder), with
    // this process's changed entries in place of its own; a list not there or not readable
    // vouches for no other entry.
    void merge_list_on_disk(const PLATFORM_FILE_LOCK& lock);
    // The entry of a pair whose store file this process changes (saves, removes, invalidates),
    // with its record as this process leaves it: only such entries are written into the list,
    // and only while that record is still there.
    TIS_DB_MANAGER_PERSISTENT_INFO::MANAGER_ENTRY_MAP_PAYLOAD& changed_entry(dat_timing_models model,
                                                                             DEV_TIMING_MODEL_ENUM corner,
                                                                             const TIS_RECORD_SEEN& left);
    // What the pair's record says now.
    TIS_RECORD_SEEN record_seen(const TIS_DB_MANAGER_PERSISTENT_INFO::KEY& key) const;
    // The record of the store archive `archive` (its design and the digest of its file), read
    // within the record's size bound; null with `failure` when none is read (an empty reason:
    // there is none).
    std::unique_ptr<TIS_STORE_DESIGN_INFO> read_record(const std::string& archive, TIS_ARCHIVE_FAILURE& failure) const;
    // An error message names a list that is there but cannot be read.
    void read_list_file();
    // The pair's entry becomes what the list on disk says of it now (another process may have
    // saved, removed or invalidated the pair since this one last read the list), unless this
    // process changed the entry and has not written it yet, or its save of the pair stopped at its
    // first list write (m_save_stopped); a list not there or not readable
    // records the pair as having no file.  Nothing is read in no-file mode.  With `tell`, an
    // error message names a list that is there but cannot be read, unless the last read of the list
    // failed the same way and said so.
    void reread_entry(dat_timing_models model, DEV_TIMING_MODEL_ENUM corner, bool tell);
    void remove_store_file(dat_timing_models model, DEV_TIMING_MODEL_ENUM corner);
    std::int64_t file_time_stamp(dat_timing_models model, DEV_TIMING_MODEL_ENUM corner) const;

    TIS_MANAGER* m_tis_manager[4];
    MEM_SEGMENT* m_segment;
    std::string m_rev_name;
    std::int64_t m_time_stamps[4];
    // Per model, the store's computation count (TIS_MANAGER_IMPL::get_computation_count) when it
    // was declared valid (set_valid_in_memory, or read as valid); none when it was not.  A store
    // computed again since is not saved as valid until it is declared again: the declaration
    // vouches for the answers it was made on.
    std::optional<std::uint64_t> m_declared_at[4];
    TIS_DB_MANAGER_PERSISTENT_INFO* m_persistent_info;
    // The pairs whose entries this process changed since it last wrote the list, each with its
    // record as this process left it; none for the entry that a save writes as not valid before
    // its store file changes, which that list write alone carries.
    std::map<TIS_DB_MANAGER_PERSISTENT_INFO::KEY, std::optional<TIS_RECORD_SEEN>> m_changed_entries;
    // The pairs whose save stopped at its first list write, answered as not valid on disk (not
    // read from the list) until this process next writes the list.
    std::set<TIS_DB_MANAGER_PERSISTENT_INFO::KEY> m_save_stopped;
    // The file and reason of the last failed list write, empty after a write that succeeded.
    std::string m_list_failure;
    // The file and cause of the last list read that failed and was told; empty after one that read.
    std::string m_list_read_failure;
};

// Ends the single database now, as unload would (its list is written unless in no-file mode);
// the next get_instance builds a new one.  For hosts and tests whose project folder goes away
// before the library unloads.
void tis_release_db_manager_instance();

// The digest of the design open now (tis_design_digest of the open revision's chip entry); false,
// and zero, when none is open.
bool tis_open_design_digest(std::uint64_t (&digest)[2]);

// The digest of everything a computation of a timing store reads beside the store's own pair and
// conditions: the device (the chip's part, families, core voltage, junction temperature range,
// unused-pin reservation and CRC setting), every INI switch set now (cfg_get_switch_set), and the whole design as
// its netlists hold it (CDB_ATOM_NETLIST::append_content, CDB_RE_NETLIST::append_content): every
// atom with all it carries, every term and connection, every routing element and link.  False,
// and zero, without a chip entry or an atom netlist.  Deterministic: the same inputs give the same
// digest in every process; never zero otherwise.
bool tis_design_digest(const CDB_CHIP_DB_ENTRY* chip, std::uint64_t (&digest)[2]);
// The bytes that tis_design_digest digests, appended to `bytes`: the device's and the switches',
// and the netlists' content (whose digest the open design's digest keeps while the netlists do
// not change).
class CDB_CONTENT_WRITER;
void tis_append_device_and_switches(const CDB_CHIP_DB_ENTRY* chip, std::string& bytes);
void tis_append_netlists(const CDB_CHIP_DB_ENTRY* chip, CDB_CONTENT_WRITER& out);
void tis_netlists_digest(const CDB_CHIP_DB_ENTRY* chip, std::uint64_t (&digest)[2]);
// The digest of a store of the pair computed from the inputs of digest `design` (zero for zero)
// with the timing data of the model: its speed grade, grade revision and corner, and the content
// of what a computation reads beside the design (the model's timing tree, the routing's corner
// factors, the I/O simulation results, the hard blocks' arcs), each by the digest its stand-in
// keeps where the data is installed: what a store's record names.
void tis_pair_digest(const std::uint64_t (&design)[2], dat_timing_models model, DEV_TIMING_MODEL_ENUM corner,
                     std::uint64_t (&digest)[2]);

// The revision namespace of the running program (see tis_db_manager.cpp); null when none.
// Every non-null result is given back with tis_release_revision_namespace.
CDB_CMP_ENTRY* tis_take_revision_namespace();
void tis_release_revision_namespace(CDB_CMP_ENTRY* entry);
