// Feeds arbitrary bytes to the reader of the device-information database file.  A first byte
// of 0 wraps the rest as the payload of a well-formed file (right magic and identifier, the
// size of the payload, the payload compressed, two zero bytes), so that the payload parser
// is reached; anything else is the whole file as given.  Whatever is read, every lookup must
// answer a record or null.
#include "pgmio_dev_info_manager.h"

#include "asherbyl_test.h"
#include "dstr_enums.h"
#include "gen_test.h"
#include "msg_test.h"
#include "pgmio_fuzz_db_folder.h"

#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{
const std::string& fuzz_dir()
{
    return pgmio_fuzz_db_folder("pgmio_dev_info_fuzz");
}

std::vector<std::uint8_t> make_file(const std::uint8_t* data, std::size_t size)
{
    if (size == 0 || data[0] != 0 || size > (1u << 20))
        return std::vector<std::uint8_t>(data, data + size);
    uLongf n = compressBound(size - 1);
    std::vector<std::uint8_t> file(44 + n + 2);
    std::copy_n("PGMIO_DM", 8, file.begin());
    std::copy_n(PGMIO_DEV_INFO_MANAGER::PGMIO_DEV_INFO_CSV_MD5, 32, file.begin() + 8);
    for (int i = 0; i < 4; ++i)
        file[40 + i] = std::uint8_t((size - 1) >> (8 * i));
    if (compress(file.data() + 44, &n, data + 1, size - 1) != Z_OK)
        std::abort();
    file.resize(44 + n + 2);
    return file;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = fuzz_dir() + "/programmer/fandle_info.pcf";
    const std::vector<std::uint8_t> file = make_file(data, size);
    FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr)
        std::abort();
    if (!file.empty() && std::fwrite(file.data(), 1, file.size(), out) != file.size())
        std::abort();
    std::fclose(out);

    PGMIO_DEV_INFO_MANAGER manager;
    for (int family = 0; family < DEV_FAMILY_MAX; family += 7)
        std::unique_ptr<PGMIO_DEVICE_INFO>(manager.get_db_by_family(DEV_FAMILY_ENUM(family)));
    std::unique_ptr<PGMIO_DEVICE_INFO>(manager.get_db_by_device(DEV_DEVICE_GENERIC));
    std::unique_ptr<PGMIO_DEVICE_INFO>(manager.get_db_by_part(DEV_PART_GENERIC));
    msg_test_clear_messages();
    return 0;
}
