// Reads arbitrary bytes as a file of the timing store's records and saves what it read again.
// The first byte picks how the rest is used (bit 0, see ombrel_fuzz_file_of) and what it is
// (bit 1):
//   clear: the saved store of the slow model at the nominal corner (devices with their utils,
//          routing-element map and power nodes, delay trees, the physical-timing records), read
//          through the store database with the list recording it as existing and valid;
//   set:   the hard-block delay cache of the physical timing (cell arcs with their edge delays,
//          routing-element delays) as a file's root record.
// A store read whole is saved through the database and must read back with the same dump; a
// cache read whole is saved, must read back and must save the same bytes again.  Anything the
// reader refuses must end as nothing read, with the objects it made released (the refused
// stores that hold devices take their unlink paths here).
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "gen.h"
#include "kelmarsk_test.h"
#include "ombrel_fuzz_project.h"
#include "pdb.h"
#include "pdb_test_util.h"
#include "tis_db_manager_impl.h"
#include "tis_manager.h"
#include "tis_physical_timing_delay_cache.h"

namespace
{
const dat_timing_models SLOW = static_cast<dat_timing_models>(0);
const DEV_TIMING_MODEL_ENUM NOMINAL = static_cast<DEV_TIMING_MODEL_ENUM>(6);

std::string dump_of(const TIS_MANAGER* manager)
{
    std::ostringstream out;
    manager->dump_manager(out, nullptr, 0);
    return out.str();
}

void read_store(const std::vector<unsigned char>& bytes)
{
    auto* db = static_cast<TIS_DB_MANAGER_IMPL*>(TIS_DB_MANAGER::get_instance("fuzz"));
    TIS_MANAGER* manager = ombrel_fuzz_load_store(db, SLOW, NOMINAL, bytes);
    if (manager == nullptr)
        return;
    const std::string before = dump_of(manager);
    // Saved as a valid store of its own model and corner (what was read is this pair's store),
    // computed again for the open design.
    db->get_tis_manager_impl(SLOW)->note_computed();
    db->set_valid_in_memory(SLOW, NOMINAL);
    db->write_tis_manager(SLOW);
    const bool saved = db->is_tis_manager_valid_on_disk(SLOW, NOMINAL);
    db->delete_tis_manager(SLOW);
    if (!saved)
        __builtin_trap();
    manager = ombrel_fuzz_load_saved_store(db, SLOW, NOMINAL);
    if (manager == nullptr || dump_of(manager) != before)
        __builtin_trap();
    db->delete_tis_manager(SLOW);
}

void cache_root(PDB_BASE_SEGMENT& seg, void*& root)
{
    auto& s = static_cast<PDB_SEGMENT_TEMPLATE<PDB_DDB_SEG_BASE>&>(seg);
    s.m_member_name = "ptr";
    s.m_line = 151;
    s.value_ptr(&root, &TIS_PHYSICAL_TIMING_DELAY_CACHE::s_thunk);
}

std::string cache_file(const std::string& archive)
{
    return PDB_BASE_SEGMENT::filename(archive.c_str(), "", PDB_DDB_SEG_BASE::extension());
}

std::unique_ptr<TIS_PHYSICAL_TIMING_DELAY_CACHE> read_cache_archive(const std::string& archive_name)
{
    PDB_ARCHIVE archive(archive_name.c_str());
    void* object = nullptr;
    try
    {
        if (!pdb_read_ptr(&archive, "", PDB_DDB_SEG_BASE::extension(), &cache_root, &object, nullptr, __FILE__,
                          __LINE__, "TIS"))
            return nullptr;
    }
    catch (const PDB_DATABASE_EXCEPTION&)
    {
        return nullptr;
    }
    return std::unique_ptr<TIS_PHYSICAL_TIMING_DELAY_CACHE>(static_cast<TIS_PHYSICAL_TIMING_DELAY_CACHE*>(object));
}

// The bytes of the file the cache is saved to; a cache that was read whole must save.
std::string save_cache(const std::string& archive_name, TIS_PHYSICAL_TIMING_DELAY_CACHE* cache)
{
    bool written = false;
    {
        PDB_ARCHIVE archive(archive_name.c_str());
        void* root = cache;
        try
        {
            written = pdb_write_ptr(&archive, "", PDB_DDB_SEG_BASE::extension(), &cache_root, &root, -1,
                                    CLW_COMPRESSION_NONE);
        }
        catch (const PDB_DATABASE_EXCEPTION&)
        {
            written = false;
        }
    }
    if (!written)
        __builtin_trap();
    std::ifstream in(cache_file(archive_name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void read_cache(const std::string& folder, const std::vector<unsigned char>& bytes)
{
    const std::string input = folder + "/records_cache";
    if (!test_write_file(cache_file(input), std::span<const unsigned char>(bytes)))
        return;
    std::unique_ptr<TIS_PHYSICAL_TIMING_DELAY_CACHE> cache = read_cache_archive(input);
    if (cache == nullptr)
        return;
    const std::string saved = folder + "/records_cache_saved";
    const std::string first = save_cache(saved, cache.get());
    cache.reset();
    std::unique_ptr<TIS_PHYSICAL_TIMING_DELAY_CACHE> again = read_cache_archive(saved);
    if (again == nullptr || save_cache(saved, again.get()) != first)
        __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    static OMBREL_FUZZ_PROJECT project("ombrel_records_fuzz");
    static const bool opened = (ombrel_fuzz_open_design(), true);
    (void)opened;
    const std::vector<unsigned char> bytes = ombrel_fuzz_file_of(data, size);
    if ((data[0] & 2) == 0)
        read_store(bytes);
    else
        read_cache(project.folder, bytes);
    return 0;
}
