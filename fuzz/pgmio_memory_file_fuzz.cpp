// The on-chip flash mapping's reader of memory files (user flash data and inserted pages): the
// input as a HEX or memory initialisation file, read for a number of bits or for the file's own
// size within a limit.  The first byte picks the kind (bit 0: HEX, else memory initialisation;
// bit 1 with a name of another extension, which the reader reads as a memory initialisation
// file of the same base name) and the mode (bit 2: the file's own size); the next three give
// the bits or the limit in bytes (little-endian, 2^20 bits at most); the rest is the file.
// Memory initialisation files whose header asks for more than 2^20 bits are left out (see
// mif_fuzz_header.h).  A read either fills exactly the room asked for (0xFF where the file has
// nothing) or fails with a message.
#include "pgmio_internal_configuration_mapping.h"

#include "fuzz_scratch_folder.h"
#include "mif_fuzz_header.h"
#include "msg_test.h"
#include "pgmio_fuzz_db_folder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
class FUZZ_MAPPING : public PGMIO_INTERNAL_CONFIGURATION_MAPPING
{
public:
    using PGMIO_INTERNAL_CONFIGURATION_MAPPING::read_memory_file;
};

constexpr std::uint64_t MAX_BITS = std::uint64_t(1) << 20;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string& dir = fuzz_scratch_folder("pgmio_memory_file_fuzz");
    static const bool capture = (msg_test_start_capture(), true);
    (void)capture;
    if (size < 4)
        return 0;
    msg_test_clear_messages();
    const bool hex = (data[0] & 1) != 0;
    const bool other_name = (data[0] & 2) != 0;
    const bool own_size = (data[0] & 4) != 0;
    const std::uint64_t number = (data[1] | (std::uint64_t(data[2]) << 8) | (std::uint64_t(data[3]) << 16)) % (MAX_BITS + 1);
    const char* text = reinterpret_cast<const char*>(data + 4);
    const std::size_t text_size = size - 4;
    if (!hex && mif_fuzz_header_bits(text, text_size) > MAX_BITS)
        return 0;

    const std::string stored = dir + (hex ? "/m.hex" : "/m.mif");
    pgmio_fuzz_write_file(stored, data + 4, text_size);
    const std::string path = other_name && !hex ? dir + "/m.dat" : stored;
    const std::uint64_t wanted_bits = own_size ? 0 : number;
    const std::uint64_t limit_bytes = own_size ? number / 8 : 0;
    std::vector<unsigned char> bytes(3, 0x5A);
    const int result = FUZZ_MAPPING::read_memory_file(path, wanted_bits, limit_bytes, "UFM", limit_bytes, bytes);

    const std::uint64_t room = wanted_bits != 0 ? (wanted_bits + 7) / 8 : limit_bytes;
    if (result == 0)
    {
        if (bytes.size() > room || (wanted_bits != 0 && bytes.size() != room))
            std::abort();
    }
    else if ((result != 1 && result != 3) || msg_test_count(MSG_TEST_ERROR) == 0)
        std::abort();
    if (msg_test_count(MSG_TEST_INTERNAL_ERROR) != 0)
        std::abort();
    return 0;
}
