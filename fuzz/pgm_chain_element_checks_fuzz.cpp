// Feeds arbitrary bytes to the chain element's image checks.  The first byte picks:
//   0: the rest as ICB headers, 16 bytes at a time;
//   1: an on-chip-flash POF: byte 1 the number of flash blocks (at most 8), then per block its map
//      data type and its 32-bit start address, the rest the image data; the integrity check runs
//      over it;
//   2: feature identifiers, 4 bytes at a time, against each device variant.
// No check may read outside what it was given, stop with an internal error or crash.
#include "msg_test.h"
#include "pgm_chain_element.h"
#include "pgm_fuzz_world.h"
#include "pgmio_bitfield.h"
#include "pgmio_flash_mapping.h"
#include "pgmio_logical_addr_data.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{
// On-chip-flash devices of the six variants; each has a plain constant set and a second one
// with the backup-block option bits.  The feature-identifier check reads nothing of an element
// but its device, so each device's element is made once (an element holds 256 child slots).
struct FUZZ_WORLD final : PGM_FUZZ_WORLD
{
    std::vector<std::unique_ptr<PGM_CHAIN_ELEMENT>> elements;

    FUZZ_WORLD()
    {
        for (std::uint16_t variant = 31; variant <= 36; ++variant)
            add_device("TK9Q" + std::to_string(variant), DEV_DEVICE_ENUM(1), DEV_FAMILY_ENUM(61), DEV_PKG_ENUM(0), 0,
                       variant);
        for (const auto& device : devices)
            elements.push_back(std::make_unique<PGM_CHAIN_ELEMENT>(device.get()));
        sets.push_back(new PGMIO_PCF_FILE_INFO());
        auto* second = new PGMIO_PCF_FILE_INFO();
        second->set_options_list(new std::vector<PGMIO_PCF_OPTIONS*>{
            new PGMIO_PCF_OPTIONS(PGMIO_PCF_OPTIONS_ENUM('$'), 8, 2, false, 0xFF, 0),
            new PGMIO_PCF_OPTIONS(PGMIO_PCF_OPTIONS_ENUM('%'), 12, 1, false, 0xFF, 0)});
        second->set_internal_flash_constants(new PGMIO_INTERNAL_FLASH_CONSTANTS(
            3, new std::uint32_t[3]{3, 4, 5}, new std::uint32_t[3]{8, 8, 8}, new std::uint32_t[3]{0x100, 0x200, 0x300}));
        sets.push_back(second);
        open();
    }
};

FUZZ_WORLD& world()
{
    static FUZZ_WORLD* w = new FUZZ_WORLD();
    return *w;
}

// Ends one group of checks: none may have stopped with an internal error.  The messages are
// freed here rather than kept to the end of the input, so that a long input does not grow the
// captured list by twelve messages per four bytes.
void end_group()
{
    if (msg_test_count(MSG_TEST_INTERNAL_ERROR) != 0)
        std::abort();
    msg_test_clear_messages();
}

void headers(const std::uint8_t* data, std::size_t size)
{
    for (std::size_t at = 0; at + 16 <= size; at += 16)
    {
        // A copy of exactly 16 bytes, so that a read past the header is caught.
        std::unique_ptr<unsigned char[]> header(new unsigned char[16]);
        std::copy(data + at, data + at + 16, header.get());
        (void)PGM_CHAIN_ELEMENT::check_icb_backup_integrity(header.get());
        end_group();
    }
}

void integrity(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return;
    const unsigned n = data[0] % 9;
    if (size < 1 + 5 * std::size_t(n))
        return;
    const std::uint8_t* image_data = data + 1 + 5 * n;
    const std::size_t image_bytes = size - 1 - 5 * n;
    PGM_CHAIN_ELEMENT element(world().devices[0].get());
    element.set_path(FIO_PATH("/fuzz/a.pof"));
    auto* image = new PGMIO_BITFIELD("JAM", static_cast<unsigned long>(image_bytes) * 8);
    if (image_bytes != 0)
        std::copy(image_data, image_data + image_bytes, image->get_base_address());
    auto* sec = new PGMIO_SEC_BITFIELD(64, false);
    auto* mapping = new PGMIO_FLASH_MAPPING();
    for (unsigned i = 0; i < n; ++i)
    {
        const std::uint8_t* b = data + 1 + 5 * i;
        auto* block = new PGMIO_LOGICAL_ADDR_DATA(pgm_fuzz_le32(b + 1), 0xFFFFFFFFu, nullptr, 8, 8, "ICB", 2, 0, false, false,
                                                  false);
        block->set_map_data_type(PGMIO_FLASH_MAP_DATA_TYPE(b[0] % 6));
        mapping->add_block(2, block);
    }
    sec->set_flash_mapping(mapping);
    image->set_sec_bitfield(sec);
    element.set_bitfield(image);
    const bool good = element.check_qx_integrity(false);
    if (good != element.is_good_quillstoke() || !element.check_qx_integrity(true))
        std::abort();
}

void feature_ids(const std::uint8_t* data, std::size_t size)
{
    for (std::size_t at = 0; at + 4 <= size; at += 4)
    {
        std::unique_ptr<unsigned char[]> fid(new unsigned char[4]);
        std::copy(data + at, data + at + 4, fid.get());
        for (const auto& element : world().elements)
        {
            const bool quiet = element->check_qx_fid(fid.get(), false);
            if (element->check_qx_fid(fid.get(), true) != quiet)
                std::abort();
        }
        end_group();
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    world();
    if (size == 0)
        return 0;
    switch (data[0] % 3)
    {
    case 0: headers(data + 1, size - 1); break;
    case 1: integrity(data + 1, size - 1); break;
    default: feature_ids(data + 1, size - 1); break;
    }
    if (msg_test_count(MSG_TEST_INTERNAL_ERROR) != 0)
        std::abort();
    // Freed before the input ends, so that libFuzzer sees no more allocations than frees and
    // keeps its leak check for inputs that really keep memory.
    msg_test_clear_messages();
    return 0;
}
