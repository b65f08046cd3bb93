// Reads arbitrary bytes as the saved timing store of the slow model at the nominal corner,
// through the store database, with the list of saved stores recording the file as existing
// and valid.  Every input must end as nothing read or as a whole store, which is then dumped
// and freed.
#include <cstddef>
#include <cstdint>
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
    const std::vector<unsigned char> bytes = ombrel_fuzz_file_of(data, size);
    auto* db = static_cast<TIS_DB_MANAGER_IMPL*>(TIS_DB_MANAGER::get_instance("fuzz"));
    if (TIS_MANAGER* manager = ombrel_fuzz_load_store(db, SLOW, NOMINAL, bytes))
    {
        std::ostringstream out;
        manager->dump_manager(out, nullptr, 0);
        db->delete_tis_manager(SLOW);
    }
    return 0;
}
