// Feeds arbitrary bytes to the reader of the device-information database file.  The first byte
// picks what the rest is:
//   0  the payload of a well-formed file (right magic and identifier, the size of the payload,
//      the payload compressed, two zero bytes), so that the payload parser is reached;
//   1  a change to the payload of the database generated from the committed source table
//      (over 70 KB, more than the fuzzer's inputs): a 3-byte offset (little-endian, taken
//      modulo the payload's size), a count of payload bytes to drop there, then the bytes to put
//      in their place; the result is wrapped as for 0.  Records and tables deep in the payload
//      are reached with a few bytes;
//   anything else: the whole file as given.
// Whatever is read, every lookup must answer a record or null.
#include "pgmio_dev_info_manager.h"

#include "asherbyl_test.h"
#include "dstr_enums.h"
#include "fio.h"
#include "gen_test.h"
#include "msg_test.h"
#include "pgmio_fuzz_db_file.h"
#include "pgmio_fuzz_db_folder.h"

#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace
{
// The target's folder, also made the installation root: it holds a copy of the committed parts
// list, which the generator reads.
const std::string& fuzz_dir()
{
    static const std::string& dir = []() -> const std::string& {
        const std::string& root = pgmio_fuzz_db_folder("pgmio_dev_info_fuzz");
        std::error_code ec;
        std::filesystem::create_directory(root + "/h", ec);
        std::filesystem::copy_file(PGMIO_DATA_DIR "/pgm_parts.txt", root + "/h/pgm_parts.txt", ec);
        if (ec || ::setenv("TORVANE_ROOTDIR", root.c_str(), 1) != 0)
            std::abort();
        return root;
    }();
    return dir;
}

// The file of a payload into `file`: header, the payload compressed, two zero bytes.  A large
// payload is stored rather than compressed: the reader inflates it the same way, and
// compressing 70 KB per input would cost more than reading it.
void dev_info_fuzz_wrap(std::vector<std::uint8_t>& file, const std::uint8_t* payload, std::size_t size)
{
    pgmio_fuzz_db_file(file, "PGMIO_DM", PGMIO_DEV_INFO_MANAGER::PGMIO_DEV_INFO_CSV_MD5, payload, size,
                       size > 4096 ? Z_NO_COMPRESSION : Z_BEST_SPEED);
}

// The payload of the database generated, through the library, from the committed source table
// and parts list.
const std::vector<std::uint8_t>& dev_info_fuzz_base_payload()
{
    static const std::vector<std::uint8_t> payload = [] {
        const std::string generated = fuzz_dir() + "/generated.pcf";
        std::error_code ec;
        {
            PGMIO_DEV_INFO_MANAGER generator(true);
            if (!generator.generate_device_database(FIO_PATH(PGMIO_DATA_DIR "/pgmio_dev_info.csv"), FIO_PATH(generated)))
                std::abort();
        }
        std::ifstream in(generated, std::ios::binary);
        const std::vector<std::uint8_t> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        std::filesystem::remove(generated, ec);
        if (file.size() < 46)
            std::abort();
        const std::size_t size = std::size_t(file[40]) | std::size_t(file[41]) << 8 | std::size_t(file[42]) << 16 |
                                 std::size_t(file[43]) << 24;
        std::vector<std::uint8_t> bytes(size);
        uLongf n = size;
        if (uncompress(bytes.data(), &n, file.data() + 44, file.size() - 46) != Z_OK || n != size)
            std::abort();
        msg_test_clear_messages();
        return bytes;
    }();
    return payload;
}

// The file of an input; the buffers are kept from input to input, every byte of them written
// again.
const std::vector<std::uint8_t>& dev_info_fuzz_make_file(const std::uint8_t* data, std::size_t size)
{
    static std::vector<std::uint8_t> file;
    static std::vector<std::uint8_t> payload;
    if (size != 0 && data[0] == 0 && size <= (1u << 20))
    {
        dev_info_fuzz_wrap(file, data + 1, size - 1);
        return file;
    }
    if (size < 5 || data[0] != 1)
    {
        file.assign(data, data + size);
        return file;
    }
    const std::vector<std::uint8_t>& base = dev_info_fuzz_base_payload();
    const std::size_t at = (std::size_t(data[1]) | std::size_t(data[2]) << 8 | std::size_t(data[3]) << 16) % base.size();
    const std::size_t drop = std::min<std::size_t>(data[4], base.size() - at);
    payload.assign(base.begin(), base.begin() + std::ptrdiff_t(at));
    payload.insert(payload.end(), data + 5, data + size);
    payload.insert(payload.end(), base.begin() + std::ptrdiff_t(at + drop), base.end());
    dev_info_fuzz_wrap(file, payload.data(), payload.size());
    return file;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string path = fuzz_dir() + "/programmer/fandle_info.pcf";
    const std::vector<std::uint8_t>& file = dev_info_fuzz_make_file(data, size);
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
