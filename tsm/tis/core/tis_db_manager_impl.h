// The implementation of the timing store database and its list of saved stores.
//
// The list maps (model, corner) to three flags: a store file exists, its contents are valid,
// the store in memory was declared valid.  Looking a pair up creates its entry with all three
// false.  The single database lives in static storage; at unload it writes the list (unless
// in no-file mode, or the list file was there but could not be read) and keeps every exception
// inside.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "pdb_fwd.h"
#include "tis_db_manager.h"

class MEM_SEGMENT;
class CDB_CMP_ENTRY;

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

    std::map<KEY, MANAGER_ENTRY_MAP_PAYLOAD> m_manager_map;
};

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
    bool read_from_disk(dat_timing_models model, DEV_TIMING_MODEL_ENUM corner);
    bool write_store_file(TIS_MANAGER* manager, DEV_TIMING_MODEL_ENUM corner, TIS_ARCHIVE_FAILURE& failure);
    // False when the list could not be written: with `failure`, what the write met goes there
    // for the caller to tell; without, an error message says it (unless the last list write
    // failed the same way and said so).
    bool write_list_file(TIS_ARCHIVE_FAILURE* failure = nullptr);
    // An error message names a list that is there but cannot be read.
    void read_list_file();
    void remove_store_file(dat_timing_models model, DEV_TIMING_MODEL_ENUM corner);
    std::int64_t file_time_stamp(dat_timing_models model, DEV_TIMING_MODEL_ENUM corner) const;

    TIS_MANAGER* m_tis_manager[4];
    MEM_SEGMENT* m_segment;
    std::string m_rev_name;
    std::int64_t m_time_stamps[4];
    TIS_DB_MANAGER_PERSISTENT_INFO* m_persistent_info;
    // The list file was there but could not be read, and has not been written since.
    bool m_list_not_read = false;
    // The file and reason of the last failed list write, empty after a write that succeeded.
    std::string m_list_failure;
};

// Ends the single database now, as unload would (its list is written unless in no-file mode);
// the next get_instance builds a new one.  For hosts and tests whose project folder goes away
// before the library unloads.
void tis_release_db_manager_instance();

// The revision namespace of the running program (see tis_db_manager.cpp); null when none.
// Every non-null result is given back with tis_release_revision_namespace.
CDB_CMP_ENTRY* tis_take_revision_namespace();
void tis_release_revision_namespace(CDB_CMP_ENTRY* entry);
