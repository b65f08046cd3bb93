// Feeds arbitrary bytes as the serial-flash CSV table to the generator, and loads whatever it
// writes.  A refused table must leave no file; a written one must load.
#include "pgmio_flash_manager.h"

#include "fio.h"
#include "msg_test.h"
#include "pgmio_fuzz_db_folder.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string dir = pgmio_fuzz_db_folder("pgmio_flash_csv_fuzz");
    const std::string table = dir + "/table.csv";
    const std::string output = dir + "/programmer/pgm_flash.pcf";
    FILE* out = std::fopen(table.c_str(), "wb");
    if (out == nullptr)
        std::abort();
    if (size != 0 && std::fwrite(data, 1, size, out) != size)
        std::abort();
    std::fclose(out);
    std::error_code ec;
    std::filesystem::remove(output, ec);

    PGMIO_FLASH_MANAGER offline(true, 1, true, false);
    const bool written = offline.generate_flash_database(FIO_PATH(table), FIO_PATH(output));
    if (written != std::filesystem::exists(output))
        std::abort();
    if (written)
    {
        msg_test_clear_messages();
        PGMIO_FLASH_MANAGER manager(true, 1, false, false);
        // Records closed up by an unset PGM_ALLOW_ switch or a missing default are allowed;
        // a file the generator wrote is never refused.
        if (msg_test_count(MSG_TEST_ERROR) != 0)
            std::abort();
    }
    msg_test_clear_messages();
    return 0;
}
