// Feeds arbitrary bytes to the chain element's readers of outside data.  The first byte picks:
//   0: flash data with an option-bit page table: bytes 1-4 the option address, byte 5 flags
//      (bit 0 NAND loader, bit 1 checked address, bit 2 multiple flashes), bytes 6-17 the NAND
//      reserved block (highest address, start, end), the rest the flash data; the address is
//      validated and the flash map rebuilt from it;
//   1: a flash or child name (the rest) shown through every loader kind and read as an
//      active-serial name with a cascade suffix.
// Every block that the rebuild gives data must lie inside the flash data.
#include "fio.h"
#include "msg_test.h"
#include "pgm_chain_element.h"
#include "pgm_fuzz_world.h"
#include "pgmio_bitfield.h"
#include "pgmio_flash_mapping.h"
#include "pgmio_pcf_info_export.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{
// One CFI flash and one active-serial device, each with one empty constant set.
struct FUZZ_WORLD final : PGM_FUZZ_WORLD
{
    const ZUR_UROICE* fpga;

    FUZZ_WORLD()
    {
        fpga = add_device("TK1FUZZ", DEV_DEVICE_ENUM(1), DEV_FAMILY_ENUM(7), DEV_PKG_ENUM(0), 0, 0);
        add_device("CFI_1MB", DEV_DEVICE_ENUM(1), DEV_FAMILY_ENUM(34), DEV_PKG_ENUM(0), 0, 0);
        add_device("ZPDS16", DEV_DEVICE_ENUM(1), DEV_FAMILY_ENUM(10), DEV_PKG_ENUM(0), 0, 0);
        sets.push_back(new PGMIO_PCF_FILE_INFO());
        open();
    }
};

FUZZ_WORLD& world()
{
    static FUZZ_WORLD* w = new FUZZ_WORLD();
    return *w;
}

void rebuild(const std::uint8_t* data, std::size_t size)
{
    if (size < 17)
        return;
    const std::uint32_t address = pgm_fuzz_le32(data);
    const std::uint8_t flags = data[4];
    PGM_CHAIN_ELEMENT element(world().fpga);
    const std::size_t n = size - 17;
    auto* sec = new PGMIO_SEC_BITFIELD(static_cast<unsigned long>(n) * 8, false);
    sec->set_device_name("CFI_1MB");
    if (n > 0)
        std::copy(data + 17, data + size, sec->get_base_address());
    auto* image = new PGMIO_BITFIELD("JAM", 8);
    if (flags & 4)
    {
        image->set_multiple_flash_true();
        image->add_sec_bitfield_list(sec);
    }
    else
        image->set_sec_bitfield(sec);
    element.set_bitfield(image);
    if (flags & 1)
        element.set_has_npfl_child(true);
    element.set_pgme_max_nrb_addr(pgm_fuzz_le32(data + 5));
    element.set_pgme_nrb_start_addr(pgm_fuzz_le32(data + 9));
    element.set_pgme_nrb_end_addr(pgm_fuzz_le32(data + 13));
    const int answer = element.set_child_option_address(int(flags >> 4) * 17, address, (flags & 2) != 0, 0);
    if (answer < 0 || answer > 2)
        std::abort();
    bool any = false;
    for (int slot = 0; slot < 256; ++slot)
        any = any || element.has_child_option_address(slot);
    if (!any || !element.merge_cfi_bitfield())
        return;
    const PGMIO_FLASH_MAPPING* mapping = sec->get_flash_mapping();
    if (mapping == nullptr)
        std::abort();
    for (unsigned i = 0; i < mapping->get_n_blocks(2); ++i)
    {
        const PGMIO_LOGICAL_ADDR_DATA* block = mapping->get_block(2, i);
        if (block->get_data() != nullptr &&
            std::uint64_t(block->get_page_start_address()) + block->get_size() / 8 > n)
            std::abort();
    }
    for (unsigned i = 0; i < element.get_n_children(PGM_POF_BLOCK(4)); ++i)
        (void)element.get_child_user_display_name(i);
}

void names(const std::uint8_t* data, std::size_t size)
{
    const std::string name(reinterpret_cast<const char*>(data), size);
    (void)PGM_CHAIN_ELEMENT::convert_cfi_name_to_qspi(name);
    (void)PGM_CHAIN_ELEMENT::convert_cfi_name_to_nand(name);
    for (int loader = 0; loader < 3; ++loader)
    {
        PGM_CHAIN_ELEMENT element(world().fpga);
        auto* sec = new PGMIO_SEC_BITFIELD(64, false);
        sec->set_device_name("ZPDS16");
        auto* mapping = new PGMIO_FLASH_MAPPING();
        mapping->add_block(2, new PGMIO_LOGICAL_ADDR_DATA(0, 0xFFFFFFFFu, nullptr, 8, 8, name, 2, 0, false, false,
                                                          false));
        sec->set_flash_mapping(mapping);
        auto* image = new PGMIO_BITFIELD("JAM", 8);
        image->set_sec_bitfield(sec);
        element.set_bitfield(image);
        element.set_has_qpfl_child(loader == 1);
        element.set_has_npfl_child(loader == 2);
        (void)element.get_child_user_display_name(0);
        std::uint32_t count = 0;
        const ZUR_UROICE* device = element.get_asc_dev_info(count);
        if ((device == nullptr) != (count == 0) || count > 3)
            std::abort();
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    world();
    msg_test_clear_messages();
    if (size == 0)
        return 0;
    if (data[0] % 2 == 0)
        rebuild(data + 1, size - 1);
    else
        names(data + 1, size - 1);
    return 0;
}
