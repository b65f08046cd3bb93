// Reads arbitrary bytes as the list of saved timing stores: as the list the store database reads
// when it starts, or (bit 1 of the first byte) as the list another process wrote after it
// started, which its next list write reads under the list's lock and merges with its own
// entries.  The database asks about every pair it lists, removes one store (a change, so its
// list is written, merged with the list on disk), asks again and invalidates them all.  Every
// input must end as an empty list or a whole one.  The database is ended in the mode that
// leaves the files alone.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "gen.h"
#include "kelmarsk_test.h"
#include "ombrel_fuzz_project.h"
#include "pdb.h"
#include "pdb_test_util.h"
#include "tis_db_manager_impl.h"

namespace
{
void ask_about_every_pair(TIS_DB_MANAGER_IMPL* db)
{
    std::vector<TIS_DB_MANAGER_PERSISTENT_INFO::KEY> keys;
    for (const auto& item : db->get_persistent_info()->m_manager_map)
        keys.push_back(item.first);
    for (const auto& key : keys)
        db->is_tis_manager_valid_on_disk(key.first, key.second);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    static OMBREL_FUZZ_PROJECT project("ombrel_list_fuzz");
    const std::vector<unsigned char> bytes = ombrel_fuzz_file_of(data, size);
    const bool written_meanwhile = (data[0] & 2) != 0;
    const std::string archive = gen_generate_pdb_filename("fuzz", "tis_db_list", "");
    const std::string file = PDB_BASE_SEGMENT::filename(archive.c_str(), "", PDB_DDB_SEG_BASE::extension());
    std::remove(file.c_str());
    if (!written_meanwhile && !test_write_file(file, std::span<const unsigned char>(bytes)))
        return 0;
    cdb_test_set_facade(false, false, 0);
    auto* db = static_cast<TIS_DB_MANAGER_IMPL*>(TIS_DB_MANAGER::get_instance("fuzz"));
    ask_about_every_pair(db);
    if (written_meanwhile)
        test_write_file(file, std::span<const unsigned char>(bytes));
    db->delete_tis_manager_from_disk(static_cast<dat_timing_models>(0), static_cast<DEV_TIMING_MODEL_ENUM>(6));
    ask_about_every_pair(db);
    db->invalidate_all_tis_managers();
    cdb_test_set_facade(true, true, QCU_MODE_NO_TIMING_FILES);
    tis_release_db_manager_instance();
    return 0;
}
