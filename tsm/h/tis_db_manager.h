// The timing store database: the single owner of the timing stores (one TIS_MANAGER per
// timing model), which it creates, hands out, saves between runs and reads back.
//
// Files.  Each (model, corner) pair has its own store file in the project folder, named from
// the revision name; a list file "tis_db_list" records per pair whether a file exists and
// whether it is valid.  Beside each store file, the file of the same name ending in ".design"
// records what the store's answers were computed from: a digest of the whole design as the open
// revision's netlists hold it (every atom with all it carries, every term and connection, every
// routing element and link), of the chip's part and operating range, of the content of what a
// computation of the model reads beside the design (its timing tree as installed or loaded, the
// die, the routing's corner factors, the I/O simulation results, the hard blocks' arcs, the
// project's assignments: each by the digest its stand-in keeps where it is installed), of every
// INI switch as a computation reads it (cfg_get_switch_set: a switch read once per process with
// the value of that read), and of the store's model and corner; the store's voltage and temperature; the digest of the store file it was saved with;
// and whether the store was
// saved as valid: the record vouches for those bytes alone, so a store saved before it was
// marked valid is not read as valid whatever the list says (another process's list write that
// came last, say).  A store vouches for the design its answers were computed or read for: each
// computation of the store (a calculator made on it, a run of the RC engine into it, hard-block
// annotation; full or incremental) takes the design open then, a read the design its record
// names, and creating it none.  A store declared valid (set_valid_in_memory) since its last
// computation is saved as valid for that design, whatever design is open at the save: a reader
// of that design reads it, one of another design is told that it was computed for another
// design.  Every other store is saved as not valid, with an info (337024) when it was declared
// before its last computation or has no design.  Files are outside input:
// a damaged or truncated file, a file that holds the store of another pair (the slow and fast
// files swapped), a store file that is not the one its record was saved with, a store whose
// record names another design than the one open now, or a store file whose contents (inflated,
// when it is compressed) are more than a store of the open design holds (16 MiB and 16 KiB per
// atom of its netlist, at most 8 GiB; refused by the length its header gives, before they are
// inflated), or a folder, FIFO or other non-file at a store's name (or its record's, the list's or
// the list's lock's, each told by what is there), counts as nothing read, with an
// error (337010) that names the file and the cause, and the caller creates the store.  A store saved
// without a record (by an earlier version), or whose record names no design, vouches for none:
// it is read as not valid.  A store whose voltage or temperature is not that of the pair's store in
// memory (the caller's set-up) is refused (337010) and not valid on disk.  An invalidation
// (invalidate_all_tis_managers) is written into the list at once, so that a process that ends before the database does (killed, or ended by
// a fatal error) leaves no list vouching for the stores it invalidated.  Files are written whole
// through a temporary name, so a failed write leaves the old file.  A store or list that
// cannot be saved or read is told by one error message (ids 337009 to 337012) that names it
// and why; a list entry whose pair names no store (a model outside 0 to 3 or a corner that is
// no timing corner) is skipped with an error (337021), and the rest of the list is read.
//
// The list and other processes.  A process writes into the list only the entries it changed
// (the pairs it saved, removed or invalidated), under the list's lock (the file
// "<list>.lock" beside it), into the list as it is on disk then; a list that is not there or
// cannot be read then vouches for none of the other pairs, which are written as having no file.
// A process that changed no entry writes no list, also when the database ends, so a list it
// cannot read, or whose lock it cannot take, is left as it is.  A write that finds the lock
// held by another process says that it waits (info 337022) and waits for it.  An entry that a
// list write could not write (its lock lost, say) is written by the next one, or when the
// database ends, only while the pair's record is still the one this process left (or found, for
// an invalidation), the same file and not only the same bytes: a record changed or put in place
// since is another process's save, whose entry stands, even when it wrote the same bytes.  A
// save that stops before its store file changes (its first list write failed) writes no entry,
// then or later; until its next list write, this process answers its store as not valid on disk
// (is_tis_manager_valid_on_disk).  Otherwise a read, a load and is_tis_manager_valid_on_disk
// decide on the list as it is on disk when they are called (another process may have saved,
// removed or invalidated the pair since this one last read it), except for an entry this process
// changed and has not written yet, which stands.
//
// Corners.  A corner that a caller passes must be a corner of the timing models
// (dstr_is_valid_dev_timing_model_enum; 0, none, is not one): any other is refused with an error
// naming it (337020) by every operation that takes one, which then reads, records and removes
// nothing (false from those that answer).  A model outside 0 to 3 is the internal error "Unknown DAT_TIMING_MODEL".
//
// When the compiler's mode word
// asks the timing store to leave its files alone, the list is neither read nor written and
// store files are neither written nor removed (saved stores are still read).
//
// Model 5 stands for every model that has a store in memory.
//
// Threads: one thread at a time.
#pragma once

#include <cstdint>
#include <string>

#include "dat_timing_models.h"
#include "dstr_enums_fwd.h"
#include "ombrel_export.h"

class TIS_MANAGER;
class TIS_MANAGER_IMPL;

class OMBREL_EXPORT TIS_DB_MANAGER
{
public:
    TIS_DB_MANAGER() = default;
    TIS_DB_MANAGER(const TIS_DB_MANAGER&) {}
    TIS_DB_MANAGER& operator=(const TIS_DB_MANAGER&) { return *this; }
    virtual ~TIS_DB_MANAGER() = default;

    // Without a store of the model in memory: false, and nothing read, when the list on disk
    // does not record the pair's file as valid (never saved, or saved before the store was marked valid,
    // or invalidated since: an info message names a saved file that it does not read; an error
    // names it instead when the record beside it names another design than the open one, or when
    // a folder or FIFO is at its name);
    // otherwise load_tis_manager.  The second form takes the model's default corner.
    //
    // True does not mean that a store was read: load_tis_manager answers true also when the
    // file is missing or not recorded in the list, truncated, damaged, or holds another pair's
    // store (an error message, 337010, names it and why), and then leaves no store in memory.  Test get_tis_manager(model) for null before
    // using the store:
    //     if (db->read_tis_manager(model, corner) && db->get_tis_manager(model) != nullptr) ...
    virtual bool read_tis_manager(dat_timing_models model, DEV_TIMING_MODEL_ENUM corner) = 0;
    virtual bool read_tis_manager(dat_timing_models model) = 0;
    // Makes the store in memory current: reads the pair's file when no store is in memory, when
    // the file is newer than the store read from it, or when the store in memory has another
    // corner.  True (false only for a refused corner); as with read_tis_manager, get_tis_manager
    // tells whether there is a store.
    virtual bool load_tis_manager(dat_timing_models model, DEV_TIMING_MODEL_ENUM corner) = 0;
    virtual bool load_tis_manager(dat_timing_models model) = 0;
    // Saves the model's store (every store in memory for model 5) in its file, with the record of
    // the design it was computed or read for beside it, and records it in the list.  The list
    // records the file as valid only when the store was declared valid (set_valid_in_memory, or
    // read as valid) since its last computation and has a design: it is then valid for that
    // design, whatever design is open now.  Another store is written whole but is not valid on
    // disk, so read_tis_manager does not read it back.  Answers true in either
    // case, and also when the write failed (which leaves the file not valid on disk): ask
    // is_tis_manager_valid_on_disk to learn whether the saved store will be read.  A store whose
    // timing corner is 0 (none set) names no file: it is not saved, with one error naming it, and
    // the list gains no entry of it.
    virtual bool write_tis_manager(dat_timing_models model) = 0;
    virtual void delete_tis_manager(dat_timing_models model) = 0;
    virtual void delete_tis_manager_from_disk(dat_timing_models model, DEV_TIMING_MODEL_ENUM corner) = 0;
    virtual void delete_all_tis_managers_from_disk(dat_timing_models model) = 0;
    virtual bool get_timing_manager_file_time_stamp(std::int64_t& time_stamp, dat_timing_models model) = 0;
    // What the list on disk says of the pair's file now (read afresh at each question; an entry
    // this process changed and has not written yet stands for it, and a save that stopped at its
    // first list write makes it false until the next list write, see The list), and false also where the record beside the store has a read refuse it or vouch for no design:
    // something other than a file at the store's name, no record or one that cannot be read, or
    // one that names another design than the open one.  It posts nothing, and reads the record
    // alone: the open design's digest is kept while the design does not change.  What only the store's bytes tell (a damaged store, one that is not its record's,
    // one saved before it was marked valid) is the read's to find (see Files).
    virtual bool is_tis_manager_valid_on_disk(dat_timing_models model, DEV_TIMING_MODEL_ENUM corner) = 0;
    virtual void create_tis_manager(short size, dat_timing_models model) = 0;
    virtual TIS_MANAGER* create_detached_tis_manager(short size, dat_timing_models model) = 0;
    virtual TIS_MANAGER* get_tis_manager(dat_timing_models model) = 0;
    virtual TIS_MANAGER_IMPL* get_tis_manager_impl(dat_timing_models model) = 0;
    virtual void set_rev_name(const std::string& rev_name) = 0;
    // Every pair's file and store in memory stops being valid; the list is written at once
    // (unless in no-file mode).
    virtual void invalidate_all_tis_managers() = 0;
    // Declares the pair's store in memory complete, for the design it was computed or read for
    // (declaring it after the design changed, without computing it again, declares it for the
    // design it was computed for, not the open one).  Call it after computing and before
    // write_tis_manager: only a store declared since its last computation is saved as valid and
    // read back.  Deleting the store from memory, creating it anew and invalidate_all_tis_managers
    // clear the mark.
    virtual void set_valid_in_memory(dat_timing_models model, DEV_TIMING_MODEL_ENUM corner) = 0;

    // The single database, built on the first call.  The revision name comes from the open
    // revision; without one, from `rev` when given, else "no_rev".
    static TIS_DB_MANAGER* get_instance(const char* rev = nullptr);
};
