// Feeds arbitrary programming-file images to the conversion setup's reader of update
// information (PGMIO_CCF::get_ru_info) and to its page-table sizer (get_size_of_pof_data).
//
// Byte 0 picks the device (its value modulo 8):
//   0: configuration flash "TKZPDRU": option area at byte 16 (width code bits 0-2, kind 11
//      flags from bit 8, page mask 16-23, page types 24-31, user code 32-63), page table at
//      bit 64 of the area (byte 24 of the image);
//   1: configuration flash "TKZPDALL": option area at byte 8 with every option kind the reader
//      knows (kind 171 before kind 11, a user code that does not start on a byte), page table
//      at bit 128 of the area (byte 24);
//   2: configuration flash "TKZPDLOW": option area at byte 0, kind 11 at bit 0 (its flags are
//      read from the bit before), page table at bit 8 (byte 1);
//   3: configuration flash "TKZPDFAR": option area at byte 0x40000000, past every image;
//   4: serial configuration device "TKASC"; 5: the same with an outdated record "TKASCOLD";
//   6: "TKQS" of family 61; 7: the page-table sizer on its own, see below.
// For devices 0-6 byte 1 holds flags: bit 0 remote update asked, bit 1 / bit 2 the image's
// remote / local update flags, bit 3 a mapping is passed, bit 4 the page-1 start is asked for,
// bit 5 "pgm_allow_page0_only_local_file" is on, bit 6 the mapping already holds eight pages,
// bit 7 the image carries a secondary image; byte 2 the page mask passed in; byte 3 the
// secondary image's scheme bits; byte 4 the number of pages of the secondary image's flash
// mapping modulo 16 (15: none).  The rest is the image.
// For 7: byte 1 the page mask, bytes 2-5 the page-table offset in bits (rounded down to a
// byte), bytes 6-9 the option-area offset in bits, byte 10 bit 0 a mapping is passed; the rest
// is the data.
//
// Every call ends in an answer; no internal error is reported; the reader leaves the
// automatic user code off; the pages it adds to a mapping are those of the mask's clear bits,
// each with a start below 2^24, its fill data in place and no more bits than the image; a size
// answered lies on a 16-bit word past the option area.
#include "cfg.h"
#include "cfg_test.h"
#include "msg_test.h"
#include "pgm_chain_element_doubles.h"
#include "pgmio_bitfield.h"
#include "pgmio_ccf.h"
#include "pgmio_flash_mapping.h"
#include "pgmio_logical_addr_data.h"
#include "pgmio_options.h"
#include "pgmio_pcf_info_export.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
struct OPTION
{
    int kind;
    std::int32_t addr;
    std::uint16_t size;
};

struct FUZZ_WORLD
{
    CHAIN_TEST_WORLD world;
    const ZUR_UROICE* devices[7] = {};

    FUZZ_WORLD()
    {
        devices[0] = flash("TKZPDRU", 16, {{1, 0, 3}, {11, 9, 3}, {30, 16, 8}, {31, 24, 8}, {10, 32, 32}, {35, 64, 8}});
        devices[1] = flash("TKZPDALL", 8,
                           {{1, 0, 3}, {2, 3, 1}, {5, 4, 1}, {24, 5, 4}, {26, 9, 1}, {27, 10, 1}, {28, 11, 1},
                            {29, 12, 4}, {171, 16, 1}, {11, 17, 3}, {10, 36, 32}, {30, 72, 8}, {31, 80, 32},
                            {35, 128, 8}});
        devices[2] = flash("TKZPDLOW", 0, {{11, 0, 3}, {1, 3, 3}, {35, 8, 8}});
        devices[3] = flash("TKZPDFAR", 0x40000000u, {{1, 0, 3}, {30, 16, 8}, {35, 64, 8}});
        CHAIN_TEST_DEVICE asc;
        asc.name = "TKASC";
        asc.user_family = 10;
        asc.die = 100;
        devices[4] = world.add(asc);
        world.give(devices[4], 1024, 0x80);
        asc.name = "TKASCOLD";
        devices[5] = world.add(asc);
        PGMIO_PCF_FILE_INFO* old = world.give(devices[5], 1024, 0x80);
        const PGMIO_ASC_INFO outdated(0x1000, 0, 0, 0, 0);
        old->set_asc_info(&outdated);
        devices[6] = world.add("TKQS", 61);
    }

    const ZUR_UROICE* flash(const char* name, std::uint32_t option_start, const std::vector<OPTION>& layout)
    {
        CHAIN_TEST_DEVICE described;
        described.name = name;
        described.user_family = 58;
        described.die = 672;
        const ZUR_UROICE* device = world.add(described);
        std::vector<PGMIO_PCF_OPTIONS*> options;
        for (const OPTION& o : layout)
            options.push_back(
                new PGMIO_PCF_OPTIONS(PGMIO_PCF_OPTIONS_ENUM(o.kind), o.addr, o.size, false, 0xFF, 0xFFFF));
        PGMIO_PCF_FILE_INFO* record = world.give(device, 1 << 20, 0x4F, true, options);
        const std::uint32_t blocks[] = {0x20000};
        PGMIO_BRANNOW_CONSTANTS constants(option_start, 0x3FFFFF, 1, blocks, 0);
        std::vector<PGMIO_BRANNOW_CONSTANTS*> list = {&constants};
        record->set_brannow_constants(&list);
        return device;
    }
};

FUZZ_WORLD& world()
{
    static FUZZ_WORLD* w = new FUZZ_WORLD();
    return *w;
}

std::uint32_t le32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

// The pages added past `before`: no more than the mask lets through, each in the address
// range of the page table, with its fill data and no larger than the image of `image_bytes`.
void check_added_pages(const PGMIO_FLASH_MAPPING& mapping, unsigned before, unsigned char mask,
                       std::uint64_t image_bytes)
{
    unsigned open = 0;
    for (unsigned i = 0; i < 8; ++i)
        open += ((mask >> i) & 1u) == 0;
    const unsigned n = mapping.get_n_blocks(2);
    if (n < before || n - before > open)
        std::abort();
    for (unsigned k = before; k < n; ++k)
    {
        const PGMIO_LOGICAL_ADDR_DATA* block = mapping.get_block(2, k);
        if (block->get_page_start_address() >= (1u << 24) || block->get_size() > 8 * image_bytes ||
            (block->get_size() != 0 && block->get_data() == nullptr))
            std::abort();
    }
}

void sizer(const std::uint8_t* data, std::size_t size)
{
    if (size < 10)
        return;
    const unsigned char mask = data[0];
    const unsigned table = le32(data + 1) & ~7u;
    const unsigned option = le32(data + 5);
    const bool with_mapping = (data[9] & 1) != 0;
    const std::vector<unsigned char> bytes(data + 10, data + size);
    PGMIO_FLASH_MAPPING mapping;
    const unsigned long answer = PGMIO_CCF::get_size_of_pof_data(
        bytes.empty() ? nullptr : bytes.data(), mask, table, option, with_mapping ? &mapping : nullptr, bytes.size());
    if (answer != 0 && (answer + option) % 16 != 0)
        std::abort();
    check_added_pages(mapping, 0, mask, bytes.size());
}

void ru_info(const ZUR_UROICE* device, const std::uint8_t* data, std::size_t size)
{
    if (size < 4)
        return;
    const std::uint8_t flags = data[0];
    unsigned char mask = data[1];
    const std::size_t n = size - 4;
    PGMIO_BITFIELD image("t", static_cast<unsigned long>(n) * 8);
    if (n > 0)
        std::memcpy(image.get_base_address(), data + 4, n);
    image.set_remote_update((flags & 2) != 0);
    image.set_local_update((flags & 4) != 0);
    if (flags & 0x80)
    {
        auto* sec = new PGMIO_SEC_BITFIELD(64, false);
        sec->set_asc_mode_info(data[2]);
        image.set_sec_bitfield(sec);
        // The image's mapping lives in its secondary image.
        if (data[3] % 16 != 15)
        {
            auto* own = new PGMIO_FLASH_MAPPING();
            for (unsigned i = 0; i < data[3] % 16u; ++i)
                own->add_block(2, new PGMIO_LOGICAL_ADDR_DATA(0, 0xFFFFFFFFu, nullptr, 8, 8, "p", 0, 0, true, false,
                                                              false));
            image.set_flash_mapping(own);
        }
    }
    PGMIO_FLASH_MAPPING mapping;
    if (flags & 0x40)
        for (unsigned i = 0; i < 8; ++i)
            mapping.add_block(2, new PGMIO_LOGICAL_ADDR_DATA(0, 0xFFFFFFFFu, nullptr, 8, 8, "p", 0, 0, true, false, false));
    const unsigned before = mapping.get_n_blocks(2);
    cfg_set_on("pgm_allow_page0_only_local_file", (flags & 0x20) != 0);
    PGMIO_FILE_OPTIONS options;
    options.set_use_eprom_auto_usercode(true);
    unsigned long page1 = 0;
    (void)PGMIO_CCF::get_ru_info(&image, device, &options, mask, (flags & 1) != 0, (flags & 8) ? &mapping : nullptr,
                                 (flags & 0x10) ? &page1 : nullptr, "fuzz.pof");
    cfg_test_clear_overrides();
    if (options.get_use_eprom_auto_usercode())
        std::abort();
    check_added_pages(mapping, before, mask, n);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FUZZ_WORLD& w = world();
    msg_test_clear_messages();
    if (size == 0)
        return 0;
    const unsigned pick = data[0] % 8u;
    if (pick == 7)
        sizer(data + 1, size - 1);
    else
        ru_info(w.devices[pick], data + 1, size - 1);
    if (msg_test_count(MSG_TEST_INTERNAL_ERROR) != 0)
        std::abort();
    return 0;
}
