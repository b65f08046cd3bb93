// Reads arbitrary bytes as the saved timing store of the slow model at the nominal corner,
// through the store database, with the list of saved stores recording the file as existing
// and valid, while a design is open.  Every input must end as nothing read or as a whole store,
// which is then dumped and freed.  Bit 1 of the first byte set: the bytes are instead the
// record of the design beside a whole store that the database has just saved for the open
// design (the seed writer's record of that save is accepted); clear: the store has no record
// (see ombrel_fuzz_file_of for bit 0).
#include <cstddef>
#include <cstdint>
#include <filesystem>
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

namespace
{
const dat_timing_models SLOW = static_cast<dat_timing_models>(0);
const DEV_TIMING_MODEL_ENUM NOMINAL = static_cast<DEV_TIMING_MODEL_ENUM>(6);
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    static OMBREL_FUZZ_PROJECT project("ombrel_store_fuzz");
    static const bool opened = (ombrel_fuzz_open_design(), true);
    (void)opened;
    const std::vector<unsigned char> bytes = ombrel_fuzz_file_of(data, size);
    auto* db = static_cast<TIS_DB_MANAGER_IMPL*>(TIS_DB_MANAGER::get_instance("fuzz"));
    TIS_MANAGER* manager = nullptr;
    if ((data[0] & 2) != 0)
    {
        const std::string record = ombrel_fuzz_save_store_with_record(db, SLOW, NOMINAL);
        if (test_write_file(record, std::span<const unsigned char>(bytes)))
            manager = ombrel_fuzz_load_saved_store(db, SLOW, NOMINAL);
    }
    else
    {
        // No record of an earlier input beside the store.
        std::error_code ignored;
        std::filesystem::remove(
            db->segment_file_name(TIS_DB_MANAGER_IMPL::get_tis_manager_type_name(SLOW, NOMINAL)) + ".design",
            ignored);
        manager = ombrel_fuzz_load_store(db, SLOW, NOMINAL, bytes);
    }
    if (manager != nullptr)
    {
        std::ostringstream out;
        manager->dump_manager(out, nullptr, 0);
        db->delete_tis_manager(SLOW);
    }
    return 0;
}
