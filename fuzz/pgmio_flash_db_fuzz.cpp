// Feeds arbitrary bytes to the reader of the serial-flash database file.  A first byte of 0
// wraps the rest as the payload of a well-formed file (magic, identifier, payload size, the
// payload compressed, two zero bytes) so that the payload parser is reached; anything else is
// the whole file as given.  Whatever is read, matching a device must answer true or false.
#include "pgmio_flash_manager.h"

#include "gen_test.h"
#include "msg_test.h"
#include "pgmio_fuzz_db_file.h"
#include "pgmio_fuzz_db_folder.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
std::vector<std::uint8_t> make_file(const std::uint8_t* data, std::size_t size)
{
    if (size == 0 || data[0] != 0 || size > (1u << 20))
        return std::vector<std::uint8_t>(data, data + size);
    return pgmio_fuzz_db_file("PGMIO_FM", PGMIO_FLASH_MANAGER::PGMIO_FLASH_INFO_CSV_MD5.data(), data + 1, size - 1);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = pgmio_fuzz_db_folder("pgmio_flash_db_fuzz") + "/programmer/pgm_flash.pcf";
    const std::vector<std::uint8_t> file = make_file(data, size);
    FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr)
        std::abort();
    if (!file.empty() && std::fwrite(file.data(), 1, file.size(), out) != file.size())
        std::abort();
    std::fclose(out);

    PGMIO_FLASH_MANAGER manager(true, 1, false, false);
    const unsigned char ids[][3] = {{0x20, 0xBA, 0x19}, {0x14, 0, 0}, {0xFF, 0xFF, 0xFF}};
    for (const auto& id : ids)
        for (bool silicon : {false, true})
            if (manager.flash_id_database_mapping(silicon, 0, id) &&
                manager.get_flash_mapping_index(0, false) >= manager.get_flash_count())
                std::abort();
    msg_test_clear_messages();
    return 0;
}
