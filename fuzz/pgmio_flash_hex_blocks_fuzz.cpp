// HEX data blocks of a flash mapping: a HEX text read as the mapping reads its HEX files
// (optionally byte-swapped), turned into one block placed from the bottom, from the top or at the
// file's own addresses, within a start address and a last address from the input.  Byte 0:
// bit 0 absolute, bit 1 from the bottom, bit 2 swapped; bytes 1-3 the start address and 4-6 the
// last address (little-endian; the last address at most 2^21, a flash of 16 Mbit, so that no
// input asks for more than two megabytes); the rest is the text.  A placed block lies inside
// [start, last address], and holds every byte of the file at its offset from the file's lowest
// address; a refusal places nothing.
#include "pgmio_flash_mapping.h"
#include "pgmio_hex_reader.h"
#include "pgmio_logical_addr_data.h"

#include "msg_test.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
class FUZZ_MAPPING : public PGMIO_FLASH_MAPPING
{
public:
    using PGMIO_FLASH_MAPPING::build_hex_block;
};

void check(bool ok)
{
    if (!ok)
        std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool capture = (msg_test_start_capture(), true);
    (void)capture;
    if (size < 7 || size > (1u << 20))
        return 0;
    msg_test_clear_messages();
    const bool absolute = (data[0] & 1) != 0;
    const bool from_bottom = (data[0] & 2) != 0;
    const bool swap = (data[0] & 4) != 0;
    const std::uint32_t start = data[1] | (std::uint32_t(data[2]) << 8) | (std::uint32_t(data[3]) << 16);
    const std::uint32_t last = (data[4] | (std::uint32_t(data[5]) << 8) | (std::uint32_t(data[6]) << 16)) % ((1u << 21) + 1);

    PGMIO_HEX_READER reader;
    if (!reader.read_hex_text(reinterpret_cast<const char*>(data + 7), size - 7, "fuzz.hex", swap, false))
        return 0;
    std::vector<PGMIO_HEX_RECORD> records = reader.release_hex_list();
    const std::vector<PGMIO_HEX_RECORD> file = records;

    FUZZ_MAPPING mapping;
    PGMIO_FLASH_MAPPING::BLOCK_LIST blocks;
    const int result = mapping.build_hex_block(&records, start, last, blocks, from_bottom, absolute);
    check(result == 0 || result == 1 || result == 3 || result == 7);
    check(blocks.size() == (result == 0 ? 1u : 0u));
    if (result == 0)
    {
        const PGMIO_LOGICAL_ADDR_DATA* block = blocks.front();
        const std::uint64_t lowest = block->get_page_start_address();
        const std::uint64_t bytes = block->get_size() / 8;
        check(block->get_size() % 8 == 0 && bytes > 0 && block->get_data() != nullptr);
        check(lowest >= start && lowest + bytes <= std::uint64_t(last) + 1);
        std::uint32_t file_lowest = 0xFFFFFFFFu;
        for (const PGMIO_HEX_RECORD& r : file)
            file_lowest = std::min(file_lowest, r.get_start_address());
        if (absolute)
            check(lowest == file_lowest);
        for (const PGMIO_HEX_RECORD& r : file)
            for (std::size_t k = 0; k < r.get_byte_size(); ++k)
            {
                const std::uint64_t at = std::uint64_t(r.get_start_address()) - file_lowest + k;
                check(at < bytes && block->get_data()[at] == r.get_data()[k]);
            }
    }
    for (PGMIO_LOGICAL_ADDR_DATA* block : blocks)
        delete block;
    if (msg_test_count(MSG_TEST_INTERNAL_ERROR) != 0)
        std::abort();
    return 0;
}
