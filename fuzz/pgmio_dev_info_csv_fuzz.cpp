// Feeds arbitrary bytes as the device-information source table to the generator (with an
// empty parts list), and reads back whatever it writes.  A refused table must leave no file.
#include "pgmio_dev_info_manager.h"

#include "asherbyl_test.h"
#include "dstr_enums.h"
#include "fio.h"
#include "gen_test.h"
#include "msg_test.h"
#include "pgmio_fuzz_db_folder.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace
{
const std::string& fuzz_dir()
{
    static const bool rooted = [] {
        // No parts list below the installation folder.
        ::setenv("TORVANE_ROOTDIR", pgmio_fuzz_db_folder("pgmio_dev_info_csv_fuzz").c_str(), 1);
        return true;
    }();
    (void)rooted;
    return pgmio_fuzz_db_folder("pgmio_dev_info_csv_fuzz");
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string table = fuzz_dir() + "/table.csv";
    const std::string output = fuzz_dir() + "/programmer/fandle_info.pcf";
    FILE* out = std::fopen(table.c_str(), "wb");
    if (out == nullptr)
        std::abort();
    if (size != 0 && std::fwrite(data, 1, size, out) != size)
        std::abort();
    std::fclose(out);
    std::remove(output.c_str());

    bool generated = false;
    {
        PGMIO_DEV_INFO_MANAGER generator(true);
        generated = generator.generate_device_database(FIO_PATH(table), FIO_PATH(output));
    }
    if (generated != FIO_FILE_SYSTEM::exists(output))
        std::abort();
    if (generated)
    {
        PGMIO_DEV_INFO_MANAGER reader;
        if (reader.get_device_database() == nullptr)
            std::abort();  // what the generator writes, the reader reads
        std::unique_ptr<PGMIO_DEVICE_INFO>(reader.get_db_by_device(DEV_DEVICE_GENERIC));
    }
    msg_test_clear_messages();
    asherbyl_test_clear_notifications();
    return 0;
}
