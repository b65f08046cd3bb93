/*
 * Tests how a chain element manages the flash images attached to its device: counting and
 * addressing their blocks, naming them, checking and decoding the page table in the option area,
 * rebuilding and merging flash maps, and loading flash files. Helpers build images whose block
 * starts, sizes and bytes differ, so that a wrong index shows up as a wrong value. In most tests a
 * world supplies the devices by name, an image is put into an element, and the element is then
 * asked by child index. An option address has to be stored before a map can be rebuilt, and a
 * scripted reader has to know a path before an element can load a file from it.
 */
#include "pgm_chain_element.h"

#include "cfg.h"
#include "cfg_test.h"
#include "msg_test.h"
#include "pgm_chain_element_doubles.h"
#include "pgmio_flash_mapping.h"
#include "pgmio_pcf_fixtures.h"
#include "test_folder.h"

#include <gtest/gtest.h>

#include <functional>

#include <cstring>
#include <memory>

namespace
{
// A named block with a null data pointer. Where a test later finds data on such a block, the code
// under test has put it there.
PGMIO_LOGICAL_ADDR_DATA* block(const std::string& name, std::uint32_t start, std::uint32_t bits)
{
    return new PGMIO_LOGICAL_ADDR_DATA(start, 0xFFFFFFFFu, nullptr, bits, bits, name, 2, 0, false, false, false);
}

// A flash whose mapping holds `n` main blocks B0.. (block i starts at 8 i and has 8 (i + 1) bits).
PGMIO_SEC_BITFIELD* flash_of(unsigned n, const std::string& prefix = "B")
{
    auto* sec = new PGMIO_SEC_BITFIELD(64 * 8, false);
    auto* mapping = new PGMIO_FLASH_MAPPING();
    // Start and size differ from block to block, so either one identifies it: block 1 starts at 8
    // and has 16 bits.
    for (unsigned i = 0; i < n; ++i)
        mapping->add_block(2, block(prefix + std::to_string(i), 8 * i, 8 * (i + 1)));
    sec->set_flash_mapping(mapping);
    return sec;
}

// An image with one secondary image per count. Blocks have the same names and starts in every
// flash, so tests tell the flashes apart by child index.
PGMIO_BITFIELD* multi_flash(const std::vector<unsigned>& counts)
{
    auto* image = new PGMIO_BITFIELD("t", 64);
    image->set_multiple_flash_true();
    for (unsigned n : counts)
        image->add_sec_bitfield_list(flash_of(n));
    return image;
}

// An image with one secondary image, held directly and not in the list that multi_flash() fills.
PGMIO_BITFIELD* single_flash(PGMIO_SEC_BITFIELD* sec)
{
    auto* image = new PGMIO_BITFIELD("t", 64);
    image->set_sec_bitfield(sec);
    return image;
}

// Flash data of `bytes` bytes (byte i holds i mod 251) with a page table at `address`:
// `entries` written as 32-bit (versions 2 to 4) or 16-bit (0xFF) words, the rest free.
PGMIO_SEC_BITFIELD* flash_with_table(std::uint32_t bytes, std::uint32_t address, unsigned version,
                                     const std::vector<std::uint32_t>& entries, const std::string& name = "CFI_1MB")
{
    auto* sec = new PGMIO_SEC_BITFIELD(bytes * 8, false);
    sec->set_device_name(name);
    unsigned char* data = sec->get_base_address();
    // 251 does not divide 8 KiB, so pages begin with different values (page 0 with 0, page 1 with
    // 160, page 3 with 229), and data copied from the wrong page would not compare equal.
    for (std::uint32_t i = 0; i < bytes; ++i)
        data[i] = static_cast<unsigned char>(i % 251);
    // Added in 64 bits: 0xFFFFFF80 + 129 would wrap to 1 in 32 bits and seem to fit. An area that
    // does not fit is left out, and the flash keeps only its byte pattern.
    if (std::uint64_t(address) + 129 <= bytes)
    {
        unsigned char* area = data + address;
        const bool wide = version != 0xFF;
        for (unsigned p = 0; p < 8; ++p)
        {
            // Table places without a given entry are marked free, so a test lists only the pages
            // it uses.
            const std::uint32_t e = p < entries.size() ? entries[p] : 1u;
            // Entries are stored low byte first in both widths. Eight of them take 32 bytes or 16,
            // and the rest of the area keeps the pattern.
            if (wide)
                for (int k = 0; k < 4; ++k)
                    area[4 * p + k] = static_cast<unsigned char>(e >> (8 * k));
            else
                for (int k = 0; k < 2; ++k)
                    area[2 * p + k] = static_cast<unsigned char>(e >> (8 * k));
        }
        // The version byte ends the area, which makes it 129 bytes long.
        area[128] = static_cast<unsigned char>(version);
    }
    return sec;
}

// A 32-bit page entry in use from `start` to `end` (units of 8 KiB); a 16-bit one from `start`.
std::uint32_t page32(std::uint32_t start, std::uint32_t end)
{
    // Bit 0 stays clear, which marks the page as used; the start begins at bit 1 and the end at
    // bit 17. page32(1, 2) is 0x2 | 0x40000 = 0x40002.
    return (start << 1) | (end << 17);
}
// The short form has no end. A page stored this way ends where the next one starts, or at the end
// of the flash.
std::uint32_t page16(std::uint32_t start)
{
    return start << 1;
}
// Bit 0 set: the entry is not in use, whatever its other bits say.
constexpr std::uint32_t FREE = 1;
constexpr std::uint32_t KIB8 = 8192;

// The world has to be the first member, because the initializers of the two devices call it.
struct FIXTURE
{
    CHAIN_TEST_WORLD world;
    const ZUR_UROICE* fpga = world.add("TK1ABC", 7);
    const ZUR_UROICE* cfi = world.flash("CFI_1MB", 34, 8 * 1024 * 8);
};
}  // namespace

// ---- Child index, flashes and slots

TEST(PgmChainElementChildren, ChildrenAreCountedAndSlottedAcrossFlashes)
{
    FIXTURE f;
    PGM_CHAIN_ELEMENT element(f.fpga);
    // Children are numbered through the flashes in order: 0 to 3, 4 to 5 and 6 to 10. Child 5 is
    // therefore page 1 of flash 1, and 4 + 2 = 6 children come before flash 2.
    element.set_bitfield(multi_flash({4, 2, 5}));
    EXPECT_EQ(element.get_n_children(PGM_POF_BLOCK(4)), 11u);
    EXPECT_EQ(element.get_n_children(PGM_POF_BLOCK(2)), 11u);
    EXPECT_EQ(element.get_n_children(PGM_POF_BLOCK(0)), 0u);
    EXPECT_EQ(element.get_n_children_in_one_flash(2), 5u);
    EXPECT_EQ(element.get_actual_flash_page_index(5), 1u);
    EXPECT_EQ(element.get_n_page_before_flash_index(2), 6u);
    EXPECT_EQ(element.get_child_start_addr(5, PGM_POF_BLOCK(2)), 8u);  // flash 1, block 1
    EXPECT_EQ(element.get_child_bitstream_size(5, PGM_POF_BLOCK(2)), 16u);
    EXPECT_EQ(element.get_child_user_display_name(5), "B1");
    // Child 11 is one past the last. It gets neutral answers and no abort: address 0, map type 1,
    // and locked.
    EXPECT_EQ(element.get_child_start_addr(11, PGM_POF_BLOCK(2)), 0u);
    EXPECT_EQ(element.get_child_flash_map_type(11, PGM_POF_BLOCK(2)), 1);
    EXPECT_TRUE(element.is_child_locked(11));
    EXPECT_FALSE(element.is_child_locked(10));

    // Child 5 uses slot 17, child 10 slot 36: masks and files stay apart.
    element.set_child_operation_mask(0xAB, 5);
    // Each flash has 16 slots, so the slot is 16 x flash + page: 16 + 1 = 17 for child 5, and 32 +
    // 4 = 36 for child 10.
    element.set_child_operation_mask(0xCD, 10);
    EXPECT_EQ(element.get_child_operation_mask(5), 0xABu);
    EXPECT_EQ(element.get_child_operation_mask(10), 0xCDu);
    EXPECT_EQ(element.get_child_operation_mask(1), 0u);
    FIO_PATH file("/d/flash.pof");
    element.set_child_filename(10, file);
    FIO_PATH out;
    element.get_child_filename(10, out);
    EXPECT_EQ(out.fullpath(), "/d/flash.pof");
    // The reused `out` still holds the earlier path, so this also shows that a child without a
    // file clears it.
    element.get_child_filename(9, out);
    EXPECT_TRUE(out.fullpath().empty());
    // This setter takes the slot itself. Slot 36 is the one child 10 reads.
    element.set_last_child_operation_mask(0x11, 3, 36);
    EXPECT_EQ(element.get_child_operation_mask(10), 0x11u);
}

TEST(PgmChainElementChildren, FlashesWithoutMappingHaveNoChildren)
{
    // The flash in the middle has no mapping and so no children, but it keeps its place: child 2
    // is the first of flash 2, not of flash 1.
    FIXTURE f;
    PGM_CHAIN_ELEMENT element(f.fpga);
    PGMIO_BITFIELD* image = multi_flash({2});
    image->add_sec_bitfield_list(new PGMIO_SEC_BITFIELD(64, false));
    image->add_sec_bitfield_list(flash_of(3));
    element.set_bitfield(image);
    EXPECT_EQ(element.get_n_children(4), 5u);
    EXPECT_EQ(element.get_actual_flash_page_index(2), 2u);
    EXPECT_EQ(element.get_n_page_before_flash_index(2), 2u);
    EXPECT_EQ(element.get_n_children_in_one_flash(1), 0u);
    element.set_child_operation_mask(4, 2);  // flash 2, slot 32
    EXPECT_EQ(element.get_child_operation_mask(2), 4u);
    EXPECT_EQ(element.get_child_user_display_name(2), "B0");
    // Selects the flash without a mapping, for which no reserved-block information can be given.
    image->set_flash_index(1);
    std::uint32_t address = 0;
    std::uint32_t size = 0;
    EXPECT_FALSE(element.get_nrb_info(address, size, 1));
}

TEST(PgmChainElementChildren, ChildrenPastTheSixteenSlotsOfTheirFlashHaveNone)
{
    FIXTURE f;
    PGM_CHAIN_ELEMENT seventeen_flashes(f.fpga);
    seventeen_flashes.set_bitfield(multi_flash(std::vector<unsigned>(17, 1)));
    // Masks start at 1, so a 0 read back means that nothing was stored.
    for (unsigned i = 0; i < 17; ++i)
        seventeen_flashes.set_child_operation_mask(i + 1, i);
    // Flash 15 is the last with slots, and its only child has the mask 15 + 1.
    EXPECT_EQ(seventeen_flashes.get_child_operation_mask(15), 16u);
    EXPECT_EQ(seventeen_flashes.get_child_operation_mask(16), 0u);  // a 17th flash has no slots

    PGM_CHAIN_ELEMENT crowded(f.fpga);
    crowded.set_bitfield(multi_flash({17, 1}));
    crowded.set_child_operation_mask(7, 16);  // the 17th child of flash 0
    // Page 16 of flash 0 would land on slot 16 if it were not refused, and would then share it
    // with this child. The 0 and the 9 below show that it does not.
    crowded.set_child_operation_mask(9, 17);  // flash 1's first child: slot 16
    EXPECT_EQ(crowded.get_child_operation_mask(16), 0u);
    EXPECT_EQ(crowded.get_child_operation_mask(17), 9u);

    PGM_CHAIN_ELEMENT single(f.fpga);
    single.set_bitfield(single_flash(flash_of(3)));
    single.set_child_operation_mask(5, 2);
    // An index past the children is dropped without an error, though the flash still has free
    // slots.
    single.set_child_operation_mask(6, 3);  // past the children
    EXPECT_EQ(single.get_child_operation_mask(2), 5u);
    EXPECT_EQ(single.get_child_operation_mask(3), 0u);
}

TEST(PgmChainElementChildren, BlockMasksSelectKinds)
{
    FIXTURE f;
    auto* sec = flash_of(2);
    // Kind 0 is bottom, 1 top and 2 main. The two added blocks differ from the main ones in both
    // start and size.
    sec->get_flash_mapping()->add_block(0, block("BOT", 100, 24));
    sec->get_flash_mapping()->add_block(1, block("TOP", 200, 40));
    PGM_CHAIN_ELEMENT element(f.fpga);
    element.set_bitfield(single_flash(sec));
    struct CASE
    {
        unsigned long mask;
        unsigned count;
    };
    // Bit k of the mask selects kind k: 5 is bottom and main, 1 + 2 = 3 blocks; 4 is main alone, 2
    // blocks; 2 is top alone, 1 block. The masks 0, 15 and 16 all stand for every kind.
    const CASE cases[] = {{0, 4}, {15, 4}, {16, 4}, {5, 3}, {4, 2}, {2, 1}};
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.mask);
        EXPECT_EQ(element.get_blocks_n_children(c.mask), c.count);
    }
    // All kinds: the all-blocks order is main, bottom, top.
    for (unsigned i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(element.get_blocks_child_bitstream_size(i, 15), element.get_child_bitstream_size(i, PGM_POF_BLOCK(4)));
        EXPECT_EQ(element.get_blocks_child_start_addr(i, 15), element.get_child_start_addr(i, PGM_POF_BLOCK(4)));
    }
    // A partial mask walks the kinds in ascending order, so bottom precedes main. The order for
    // all kinds has main first.
    EXPECT_EQ(element.get_blocks_child_start_addr(0, 5), 100u);  // bottom first
    EXPECT_EQ(element.get_blocks_child_start_addr(2, 5), 8u);    // then main block 1
    EXPECT_EQ(element.get_blocks_child_bitstream_size(0, 2), 40u);
    // Three children match the mask, so index 3 is past the end. By mask that is an internal
    // error, while get_child_start_addr() answers 0 past the end.
    EXPECT_FATAL_INTERNAL_ERROR(element.get_blocks_child_start_addr(3, 5), "total_child == DWORD(-1)", "PGMIO");
}

// ---- Names

TEST(PgmChainElementChildren, FlashNamesConvertBetweenLoaderKinds)
{
    // One flash name, and what each of the two converters makes of it.
    struct CONVERSION
    {
        const char* name;
        const char* qspi;
        const char* nand;
    };
    // Only the leading CFI is replaced. The QSPI form also lowers the final B, and only that one:
    // in CFI_1GB_2MB the first unit keeps its capital. A name without the CFI prefix passes
    // unchanged.
    const CONVERSION conversions[] = {
        {"CFI_512MB", "QSPI_512Mb", "NAND_512MB"},
        {"CFI_1GB", "QSPI_1Gb", "NAND_1GB"},
        {"CFI_1GB_2MB", "QSPI_1GB_2Mb", "NAND_1GB_2MB"},
        {"ZPDS64", "ZPDS64", "ZPDS64"},
    };
    for (const CONVERSION& c : conversions)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PGM_CHAIN_ELEMENT::convert_cfi_name_to_qspi(c.name), c.qspi);
        EXPECT_EQ(PGM_CHAIN_ELEMENT::convert_cfi_name_to_nand(c.name), c.nand);
    }

    FIXTURE f;
    // The name shown depends on the block's name and on the loader flags of the element.
    struct DISPLAY
    {
        const char* block;
        bool qpfl;
        bool npfl;
        const char* shown;
    };
    // A flag turns the CFI prefix into the loader's own; without a flag the prefix stays. The
    // final B is lowered in each case that ends in MB or GB. For CFI_1MB the name of the secondary
    // image is shown in place of the block's.
    const DISPLAY displays[] = {
        {"CFI_64MB", true, false, "QSPI_64Mb"}, {"CFI_64MB", false, true, "NAND_64Mb"},
        {"CFI_64MB", false, false, "CFI_64Mb"}, {"QSPI_512MB", false, false, "QSPI_512Mb"},
        {"NAND_1GB", false, false, "NAND_1Gb"}, {"NAND_2GB_1MB", false, false, "NAND_2GB_1Mb"},
        {"zpds256", false, false, "ZPDQ256"},  {"CFI_1MB", false, false, "SECNAME"},
    };
    for (const DISPLAY& d : displays)
    {
        SCOPED_TRACE(d.block);
        auto* sec = new PGMIO_SEC_BITFIELD(8, false);
        // Differs from all the block names, so a row that shows it must have taken the name from
        // the secondary image.
        sec->set_device_name("SECNAME");
        auto* mapping = new PGMIO_FLASH_MAPPING();
        mapping->add_block(2, block(d.block, 0, 8));
        sec->set_flash_mapping(mapping);
        PGM_CHAIN_ELEMENT element(f.fpga);
        element.set_bitfield(single_flash(sec));
        element.set_qpfl_ip_present(d.qpfl);
        element.set_has_npfl_child(d.npfl);
        EXPECT_EQ(element.get_child_user_display_name(0), d.shown);
    }
    // Has no mapping and hence no block to name. The secondary image's name is shown only once a
    // loader is marked present.
    PGM_CHAIN_ELEMENT ip_only(f.fpga);
    auto* sec = new PGMIO_SEC_BITFIELD(8, false);
    sec->set_device_name("CFI_8MB");
    ip_only.set_bitfield(single_flash(sec));
    EXPECT_EQ(ip_only.get_child_user_display_name(0), "");  // no mapping, no loader IP
    ip_only.set_pfl_ip_present(true);
    EXPECT_EQ(ip_only.get_child_user_display_name(0), "CFI_8Mb");
    // The name set here does not win over the one derived from the secondary image.
    ip_only.set_child_user_display_name("OTHER", 0, true);
    EXPECT_EQ(ip_only.get_child_user_display_name(0), "CFI_8Mb");
}

// ---- Option-bit addresses

TEST(PgmChainElementChildren, OptionAddressesAreValidatedAgainstTheFlashData)
{
    FIXTURE f;
    const std::uint32_t bytes = 0x10000;
    // Each row describes a flash, its page table, the slot and address to store, and the reserved
    // block limits where `nand` is set. `expected` is 0 when the address is accepted, 1 when it or
    // the table does not fit, and 2 on a clash with the reserved block.
    struct CASE
    {
        const char* label;
        std::uint32_t flash_bytes;
        unsigned version;
        std::vector<std::uint32_t> entries;
        int slot;
        std::uint32_t address;
        bool nand;
        std::uint32_t nrb_start, nrb_end;
        int expected;
    };
    // The flash is eight units of 8 KiB. A page may end at 7, but an end of 8 equals the flash
    // size and is refused. An area of 129 bytes at size - 129 would end exactly at the flash size
    // and is refused too. In "nand 512 below", 0x300 - 0x200 = 0x100 is the option address itself.
    // In "nand page inside", page 1 to 2 covers 0x2000 to 0x3FFF, and the reserved block begins at
    // 0x3000.
    const CASE cases[] = {
        {"v3 two pages", bytes, 3, {page32(1, 2), FREE, page32(3, 4)}, 0, 0x100, false, 0, 0, 0},
        {"v2 one page", bytes, 2, {page32(1, 7)}, 255, 0x100, false, 0, 0, 0},
        {"v3 page to the end", bytes, 3, {page32(1, 8)}, 0, 0x100, false, 0, 0, 1},
        {"v3 end before start", bytes, 3, {page32(3, 2)}, 0, 0x100, false, 0, 0, 1},
        {"v3 nothing used", bytes, 3, {}, 0, 0x100, false, 0, 0, 1},
        {"0xFF nothing used", bytes, 0xFF, {}, 0, 0x100, false, 0, 0, 1},
        {"0xFF one page", bytes, 0xFF, {page16(2)}, 0, 0x100, false, 0, 0, 0},
        {"0xFF page past the flash", bytes, 0xFF, {page16(8)}, 0, 0x100, false, 0, 0, 1},
        {"version 1", bytes, 1, {page32(1, 2)}, 0, 0x100, false, 0, 0, 1},
        {"slot 256", bytes, 3, {page32(1, 2)}, 256, 0x100, false, 0, 0, 1},
        {"slot -1", bytes, 3, {page32(1, 2)}, -1, 0x100, false, 0, 0, 1},
        {"area at the end", bytes, 3, {page32(1, 2)}, 0, bytes - 129, false, 0, 0, 1},
        {"huge address", bytes, 3, {page32(1, 2)}, 0, 0xFFFFFF80u, false, 0, 0, 1},
        {"flash under 129 bytes", 100, 3, {}, 0, 0, false, 0, 0, 1},
        {"nand clear", bytes, 3, {page32(1, 2)}, 0, 0x100, true, 0x5000, 0x6000, 0},
        {"nand 512 below", bytes, 3, {page32(1, 2)}, 0, 0x100, true, 0x300, 0x1000, 2},
        {"nand page inside", bytes, 3, {page32(1, 2)}, 0, 0x100, true, 0x3000, 0x5000, 2},
        {"nand limits unset", bytes, 3, {page32(1, 2)}, 0, 0x100, true, 0xFFFFFFFFu, 0xFFFFFFFFu, 1},
        {"nand start after end", bytes, 3, {page32(1, 2)}, 0, 0x100, true, 0x6000, 0x5000, 1},
        {"nand ignores 0xFF tables", bytes, 0xFF, {page16(1)}, 0, 0x100, true, 0x300, 0x1000, 0},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.label);
        PGM_CHAIN_ELEMENT element(f.fpga);
        element.set_bitfield(single_flash(flash_with_table(c.flash_bytes, c.address, c.version, c.entries)));
        if (c.nand)
        {
            // The reserved block limits must be in place before the address is set, as they take
            // part in the check.
            element.set_has_npfl_child(true);
            element.set_pgme_max_nrb_addr(0xFFFFFF);
            // The row with unset limits leaves the maximum unset as well; the other rows have one
            // above both of their limits.
            if (c.nrb_start == 0xFFFFFFFFu)
                element.set_pgme_max_nrb_addr(0xFFFFFFFFu);
            element.set_pgme_nrb_start_addr(c.nrb_start);
            element.set_pgme_nrb_end_addr(c.nrb_end);
        }
        EXPECT_EQ(element.set_child_option_address(c.slot, c.address, true, 0), c.expected);
        // Only 0 to 255 are slots, so the rows with 256 and -1 test the setter alone.
        if (c.slot >= 0 && c.slot < 256)
        {
            // A refused address leaves the slot as it was: no address present, and 0 when asked.
            EXPECT_EQ(element.has_child_option_address(c.slot), c.expected == 0);
            EXPECT_EQ(element.get_option_address(c.slot), c.expected == 0 ? c.address : 0u);
        }
    }

    // Without the check the address is stored, and the answer still tells whether it fits.
    PGM_CHAIN_ELEMENT element(f.fpga);
    element.set_bitfield(single_flash(flash_with_table(bytes, 0x100, 3, {})));
    // The third argument switches the check off as a condition for storing. The return value 1
    // still says that an area starting at the flash size cannot fit.
    EXPECT_EQ(element.set_child_option_address(4, bytes, false, 0), 1);
    EXPECT_TRUE(element.has_child_option_address(4));
    EXPECT_EQ(element.get_option_address(4), bytes);
}

// ---- Flash-map rebuild

namespace
{
// Runs a flash image through merge_cfi_bitfield() and returns the mapping built from its page
// table.
struct REBUILD : ::testing::Test
{
    // Declared before `element`, which is built from its device.
    FIXTURE f;
    PGM_CHAIN_ELEMENT element{f.fpga};
    // Eight units of 8 KiB, so valid page starts are 0 to 7.
    static constexpr std::uint32_t BYTES = 0x10000;
    static constexpr std::uint32_t AREA = 0x80;

    // Returns null when the merge is refused. Both the image and the address must be set before
    // the merge; without an address it aborts.
    const PGMIO_FLASH_MAPPING* rebuild(PGMIO_SEC_BITFIELD* sec, std::uint32_t address = AREA)
    {
        element.set_bitfield(single_flash(sec));
        // Stored without the check, so that tables which would be refused still reach the rebuild.
        element.set_child_option_address(0, address, false, 0);
        if (!element.merge_cfi_bitfield())
            return nullptr;
        return element.get_bitfield()->get_sec_bitfield()->get_flash_mapping();
    }
};
}  // namespace

TEST_F(REBUILD, VersionThreePagesCarryTheirData)
{
    // Blocks are named by their place in the table, not by their number: entry 1 is free, so the
    // second block is Page_2.
    const PGMIO_FLASH_MAPPING* mapping = rebuild(flash_with_table(BYTES, AREA, 3, {page32(1, 2), FREE, page32(3, 5)}));
    ASSERT_NE(mapping, nullptr);
    EXPECT_TRUE(element.get_bitfield()->get_sec_bitfield()->is_pfl());
    ASSERT_NE(mapping->get_option_data(), nullptr);
    EXPECT_EQ(mapping->get_option_start_address(), AREA);
    EXPECT_EQ(mapping->get_option_data()->get_name(), "OPTION_BITS");
    // 129 bytes x 8.
    EXPECT_EQ(mapping->get_option_data()->get_size(), 1032u);
    ASSERT_EQ(mapping->get_n_blocks(2), 2u);
    EXPECT_EQ(mapping->get_block_name(2, 0), "Page_0");
    EXPECT_EQ(mapping->get_block_name(2, 1), "Page_2");
    // Starts and ends are in units of 8 KiB and the end is not included: 3 to 5 starts at byte
    // 24576 and holds 16384 bytes.
    EXPECT_EQ(mapping->get_block_start_address(2, 1), 3 * KIB8);
    EXPECT_EQ(mapping->get_block_bit_size(2, 1), 2 * KIB8 * 8);
    const unsigned char* data = mapping->get_block(2, 1)->get_data();
    ASSERT_NE(data, nullptr);
    // The page's own place in the secondary image. Comparing against it shows that the bytes came
    // from unit 3.
    const unsigned char* source = element.get_bitfield()->get_sec_bitfield()->get_base_address() + 3 * KIB8;
    EXPECT_EQ(std::memcmp(data, source, 2 * KIB8), 0);
    EXPECT_EQ(msg_test_count(MSG_TEST_ERROR), 0u);
}

// Goes through the table versions and the ways a page can fail. A bad page still gets its block,
// but without data, and the rebuild as a whole succeeds.
TEST_F(REBUILD, PageTablesAsATable)
{
    struct CASE
    {
        const char* label;
        unsigned version;
        std::vector<std::uint32_t> entries;
        unsigned blocks;
        std::vector<bool> with_data;
        std::size_t out_of_order;
    };
    // With 16-bit entries a page ends at the next entry's start: 1 and 3 give page 0 the units 1
    // and 2, with data, while page 1 runs to the end of the flash and gets none. Starts 3 then 1
    // put the end before the start, which is reported. Start 9 and end 16 lie outside the eight
    // units. An empty page, 2 to 2, has no data and is not reported.
    const CASE cases[] = {
        {"version 1: option block only", 1, {page32(1, 2)}, 0, {}, 0},
        {"0xFF page 1 free: page 0 to the end", 0xFF, {page16(1), FREE}, 1, {false}, 0},
        {"0xFF ascending", 0xFF, {page16(1), page16(3), FREE}, 2, {true, false}, 0},
        {"0xFF descending", 0xFF, {page16(3), page16(1), FREE}, 2, {false, false}, 1},
        {"0xFF page 7 reaches the end", 0xFF, {FREE, FREE, FREE, FREE, FREE, FREE, FREE, page16(2)}, 1, {false}, 0},
        {"0xFF start past the data", 0xFF, {page16(9)}, 1, {false}, 1},
        {"v4 page past the data", 4, {page32(1, 16)}, 1, {false}, 1},
        {"v2 end before start", 2, {page32(4, 2)}, 1, {false}, 1},
        {"v3 empty page", 3, {page32(2, 2)}, 1, {false}, 0},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.label);
        // The element is shared by the rows, and so are the messages unless they are cleared; the
        // count below is per row.
        msg_test_clear_messages();
        // Replaces the image of the row before, so the mapping read here is this row's.
        const PGMIO_FLASH_MAPPING* mapping = rebuild(flash_with_table(BYTES, AREA, c.version, c.entries));
        ASSERT_NE(mapping, nullptr);
        ASSERT_EQ(mapping->get_n_blocks(2), c.blocks);
        for (unsigned i = 0; i < c.blocks; ++i)
            EXPECT_EQ(mapping->get_block(2, i)->get_data() != nullptr, bool(c.with_data[i])) << i;
        EXPECT_EQ(chain_test_count("EPGMIO_OUT_OF_ORDER_PAGES"), c.out_of_order);
    }
}

TEST_F(REBUILD, NandLoadersGetTheReservedBlockAndAreasPastTheDataNone)
{
    // The flag and both limits must be set before the rebuild, which copies them into the option
    // block.
    element.set_has_npfl_child(true);
    element.set_pgme_nrb_start_addr(0x4000);
    element.set_pgme_nrb_end_addr(0x5FFF);
    const PGMIO_FLASH_MAPPING* mapping = rebuild(flash_with_table(BYTES, AREA, 3, {page32(1, 2)}));
    ASSERT_NE(mapping, nullptr);
    const PGMIO_LOGICAL_ADDR_DATA* option = mapping->get_option_data();
    EXPECT_EQ(option->get_source_name(), "NRB_BITS");
    EXPECT_EQ(option->get_nand_reserved_block_address(), 0x4000u);
    // The end address is included: 0x5FFF - 0x4000 + 1 = 0x2000.
    EXPECT_EQ(option->get_nand_reserved_block_size(), 0x2000u);
    EXPECT_TRUE(option->is_nand_reserved_block_in_use());
    std::uint32_t address = 0;
    std::uint32_t size = 0;
    EXPECT_TRUE(element.get_nrb_info(address, size, 0));
    EXPECT_EQ(size, 0x2000u);

    PGM_CHAIN_ELEMENT past(f.fpga);
    past.set_bitfield(single_flash(flash_with_table(BYTES, AREA, 3, {page32(1, 2)})));
    // Only 100 bytes remain after this address and the area needs 129. The merge refuses, reports
    // an error and makes no mapping.
    past.set_child_option_address(0, BYTES - 100, false, 0);
    EXPECT_FALSE(past.merge_cfi_bitfield());
    EXPECT_EQ(chain_test_count("EPGMIO_CRC_ERROR"), 1u);
    EXPECT_EQ(past.get_bitfield()->get_sec_bitfield()->get_flash_mapping(), nullptr);

    PGM_CHAIN_ELEMENT unknown(f.fpga);
    // The flash is looked up by the secondary image's device name, and a name that is not known
    // refuses the merge.
    unknown.set_bitfield(single_flash(flash_with_table(BYTES, AREA, 3, {page32(1, 2)}, "NOSUCH")));
    unknown.set_child_option_address(0, AREA, false, 0);
    EXPECT_FALSE(unknown.merge_cfi_bitfield());

    PGM_CHAIN_ELEMENT no_address(f.fpga);
    no_address.set_bitfield(single_flash(flash_with_table(BYTES, AREA, 3, {page32(1, 2)})));
    // A missing option address is an internal error and not a refusal: callers have to store one
    // first.
    EXPECT_FATAL_INTERNAL_ERROR(no_address.merge_cfi_bitfield(), "found_option_address", "PGMIO");
}

// ---- Merges

TEST(PgmChainElementChildren, MergesKeepOnlyTheElementsCfiBlock)
{
    FIXTURE f;
    // The element's own side: a CFI block, a page after it, a bottom block and an option area. All
    // four must survive the merge.
    auto* own = new PGMIO_SEC_BITFIELD(64, false);
    auto* own_mapping = new PGMIO_FLASH_MAPPING();
    own_mapping->add_block(2, block("CFI_1MB", 0, 8));
    own_mapping->add_block(2, block("Page_0", 0x2000, 16));
    own_mapping->add_block(0, block("BOOT", 0x100, 8));
    unsigned char bits[4] = {1, 2, 3, 4};
    own_mapping->set_option_data(0x80, bits, 32, "OPTION_BITS");
    own->set_flash_mapping(own_mapping);
    PGM_CHAIN_ELEMENT element(f.fpga);
    element.set_bitfield(single_flash(own));

    // Lives on the stack and is passed by address. The merge must neither take it over nor alter
    // it, which the last check on it confirms.
    PGMIO_BITFIELD other("o", 8);
    auto* other_sec = new PGMIO_SEC_BITFIELD(64, false);
    auto* other_mapping = new PGMIO_FLASH_MAPPING();
    other_mapping->add_block(2, block("CFI_1MB", 0, 8));
    // The only block of the other image that is to be taken over; its CFI block has a counterpart
    // in the element.
    other_mapping->add_block(2, block("USER_HEX", 0x8000, 8));
    other_sec->set_flash_mapping(other_mapping);
    other.set_sec_bitfield(other_sec);

    element.merge_flash_mapping(&other, 0);
    const PGMIO_FLASH_MAPPING* merged = element.get_bitfield()->get_flash_mapping();
    ASSERT_NE(merged, nullptr);
    // Two blocks on the other side and two here make three: the other CFI block is dropped,
    // USER_HEX comes first, and the element's own two follow in their order.
    ASSERT_EQ(merged->get_n_blocks(2), 3u);
    EXPECT_EQ(merged->get_block_name(2, 0), "USER_HEX");
    EXPECT_EQ(merged->get_block_name(2, 1), "CFI_1MB");
    EXPECT_EQ(merged->get_block_name(2, 2), "Page_0");
    EXPECT_NE(merged->get_block(2, 2)->get_data(), nullptr);  // zero-filled
    // The bottom block is kept as well; kinds are merged separately from the main blocks.
    EXPECT_EQ(merged->get_n_blocks(0), 1u);
    ASSERT_NE(merged->get_option_data(), nullptr);
    EXPECT_EQ(merged->get_option_start_address(), 0x80u);
    EXPECT_EQ(other.get_flash_mapping()->get_n_blocks(2), 2u);  // the other image is not changed

    // The chain-description merge also drops the other mapping's pages after its CFI block.
    PGMIO_FLASH_MAPPING described;
    described.add_block(2, block("CFI_1MB", 0, 8));
    described.add_block(2, block("Page_9", 0x9000, 8));
    // Differs from the element's 0x80 on purpose: the last check shows that an option area the
    // element already has is not replaced.
    described.set_option_data(0x40, bits, 32, "OPTION_BITS");
    element.merge_flash_mapping_cdf(&other, &described, 0);
    merged = element.get_bitfield()->get_flash_mapping();
    // Still three after the second merge: the CFI block is not doubled and Page_9 is not added.
    ASSERT_EQ(merged->get_n_blocks(2), 3u);
    for (unsigned i = 0; i < 3; ++i)
        EXPECT_NE(merged->get_block_name(2, i), "Page_9");
    EXPECT_EQ(merged->get_option_start_address(), 0x80u);
}

// ---- Backup block of the on-chip-flash family

TEST(PgmChainElementChildren, BackupBlockFollowsTheIcbAndCfmAddBits)
{
    CHAIN_TEST_WORLD world;
    const ZUR_UROICE* quill = world.add("TK9Q", 61);
    world.give(quill, 64);
    // Each entry gives type, size and address. Type 3 occurs twice, and the expected 0x300 is that
    // of the second one.
    auto second = pgmio_test_make_internal_flash_device({{3, 8, 0x100}, {4, 8, 0x200}, {3, 8, 0x300}, {5, 8, 0x400}});
    second->set_options_list(new std::vector<PGMIO_PCF_OPTIONS*>{
        new PGMIO_PCF_OPTIONS(PGMIO_PCF_OPTIONS_ENUM('$'), 8, 2, false, 0xFF, 0),
        new PGMIO_PCF_OPTIONS(PGMIO_PCF_OPTIONS_ENUM('%'), 12, 1, false, 0xFF, 0)});
    world.give(quill, std::move(second));
    // Option bit b: byte ((b / 32) * 32 + 31 - b % 32) / 8, mask 0x80 >> (b % 8).
    auto set_bit = [](PGMIO_BITFIELD* image, unsigned b) {
        // Bits are stored in 32-bit words with the order turned round. Bit 12 is byte (31 - 12) /
        // 8 = 2 with mask 0x80 >> 4 = 0x08; bit 8 is in the same byte with mask 0x80.
        image->get_base_address()[((b / 32) * 32 + 31 - b % 32) / 8] |= static_cast<unsigned char>(0x80u >> (b % 8));
    };
    // A setting of the two option fields, and the backup block type, scheme and address it must
    // lead to.
    struct CASE
    {
        bool icb;
        unsigned cfm_add;
        int type;
        int scheme;
        unsigned long address;
    };
    // With the ICB bit set, type 5 is chosen with scheme 19. With it clear, CFM_ADD decides: 2 and
    // 3 both give type 3, 1 gives type 5 with scheme 17, and 0 gives type 4.
    const CASE cases[] = {
        {true, 0, 5, 19, 0x400}, {false, 2, 3, 16, 0x300}, {false, 3, 3, 16, 0x300},
        {false, 1, 5, 17, 0x400}, {false, 0, 4, 15, 0x200},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.icb) + "/" + std::to_string(c.cfm_add));
        PGM_CHAIN_ELEMENT element(quill);
        auto* image = new PGMIO_BITFIELD("JAM", 64);
        if (c.icb)
            set_bit(image, 12);
        // Bit i of the CFM_ADD value is option bit 8 + i, so value 2 sets bit 9 alone.
        for (unsigned i = 0; i < 2; ++i)
            if (c.cfm_add & (1u << i))
                set_bit(image, 8 + i);
        element.set_bitfield(image);
        unsigned long address = 0;
        // Starts as the opposite of the expected value, so an output that is never written fails
        // the test.
        bool icb = !c.icb;
        PGMIO_CONFIG_SCHEME scheme = PGMIO_CONFIG_SCHEME(0);
        EXPECT_EQ(static_cast<int>(element.get_icb_backup_block(&address, &icb, &scheme)), c.type);
        EXPECT_EQ(address, c.address);
        EXPECT_EQ(icb, c.icb);
        EXPECT_EQ(static_cast<int>(scheme), c.scheme);
    }
    // A CFM_ADD field wider than two bits may read above 3: no backup block.
    const ZUR_UROICE* wide = world.add("TK9W", 61);
    world.give(wide, 64);
    auto wide_set = pgmio_test_make_internal_flash_device({{3, 8, 0x100}});
    wide_set->set_options_list(new std::vector<PGMIO_PCF_OPTIONS*>{
        new PGMIO_PCF_OPTIONS(PGMIO_PCF_OPTIONS_ENUM('$'), 8, 3, false, 0xFF, 0),
        new PGMIO_PCF_OPTIONS(PGMIO_PCF_OPTIONS_ENUM('%'), 12, 1, false, 0xFF, 0)});
    world.give(wide, std::move(wide_set));
    PGM_CHAIN_ELEMENT four(wide);
    auto* four_image = new PGMIO_BITFIELD("JAM", 64);
    // Bit 10 is the third bit of the field that starts at 8. Set alone, the field reads 4.
    set_bit(four_image, 10);
    four.set_bitfield(four_image);
    // All three outputs may be null when only the block type is wanted.
    EXPECT_EQ(static_cast<int>(four.get_icb_backup_block(nullptr, nullptr, nullptr)), 0);

    // Bits past a short image answer 0; so does a device of another family.
    PGM_CHAIN_ELEMENT short_image(quill);
    // Eight bits in all, so the options at bits 8 and 12 lie outside the image.
    short_image.set_bitfield(new PGMIO_BITFIELD("JAM", 8));
    EXPECT_EQ(static_cast<int>(short_image.get_icb_backup_block(nullptr, nullptr, nullptr)), 0);
    PGM_CHAIN_ELEMENT other(world.add("TK1", 7));
    other.set_bitfield(new PGMIO_BITFIELD("JAM", 64));
    EXPECT_EQ(static_cast<int>(other.get_icb_backup_block(nullptr, nullptr, nullptr)), 0);
}

// ---- Frames

TEST(PgmChainElementChildren, FramesAreCopiedForwardsAndBackwards)
{
    CHAIN_TEST_WORLD world;
    CHAIN_TEST_F2P f2p;
    // Three frames of 8 bits. Their first bytes read 1, 2 and 3 below, which is how the copies are
    // told apart.
    f2p.frames = {{8, 0}, {8, 0}, {8, 0}};
    CHAIN_TEST_DEVICE described;
    described.name = "PIL";
    described.user_family = 56;
    described.fbgen = true;
    described.info.advanced_family = true;
    PGM_CHAIN_ELEMENT element(world.add(described));
    element.set_bitfield(new PGMIO_BITFIELD("t", 64));
    // Has to be set before the frames are generated, because the generator is called with this
    // mode.
    element.set_bitstream_mode(PGMIO_CONFIG_SCHEME(7));
    element.generate_bv_list(false);
    ASSERT_EQ(element.get_bv_list()->size(), 3u);
    EXPECT_EQ(f2p.calls.back().mode, 7);
    EXPECT_EQ(f2p.calls.back().name, "PIL");
    // With `true` one of the three frames is left out of the sum: 16 bits instead of 24.
    EXPECT_EQ(element.get_bitstream_size(true), 16u);
    EXPECT_EQ(element.get_bitstream_size(false), 24u);

    // Copies have addresses of their own, so frames are compared by their first byte and not by
    // pointer.
    auto first_bytes = [](const std::deque<PGMIO_BIT_VECTOR*>& list) {
        std::vector<int> out;
        for (const PGMIO_BIT_VECTOR* frame : list)
            out.push_back(frame->get_base_address()[0]);
        return out;
    };
    std::deque<PGMIO_BIT_VECTOR*> forward;
    // Both flags set leave out the first and the last frame, and the middle one remains.
    element.copy_bv_list(forward, true, true);
    EXPECT_EQ(first_bytes(forward), (std::vector<int>{2}));
    EXPECT_TRUE(forward.front()->is_advanced_family());
    std::deque<PGMIO_BIT_VECTOR*> backward;
    element.copy_reverse_bv_list(backward, true, false);
    // Backwards the full order would be 3, 2, 1. The first flag drops frame 3, which would have
    // come first; the second flag, used further down, drops frame 1.
    EXPECT_EQ(first_bytes(backward), (std::vector<int>{2, 1}));
    std::deque<PGMIO_BIT_VECTOR*> skipped;
    element.copy_reverse_bv_list(skipped, false, true);
    EXPECT_EQ(first_bytes(skipped), (std::vector<int>{3, 2}));
    // The element's list is untouched by the three copies.
    EXPECT_EQ(element.get_bv_list()->size(), 3u);
    // The caller owns the copied frames and has to delete them.
    for (auto* list : {&forward, &backward, &skipped})
        for (PGMIO_BIT_VECTOR* frame : *list)
            delete frame;

    // A new generation replaces the frames; an image from a JAM file makes none.
    element.generate_bv_list(false);
    // Three and not six: the earlier frames are replaced, not added to.
    EXPECT_EQ(element.get_bv_list()->size(), 3u);
    element.set_bitfield(new PGMIO_BITFIELD("JAM", 64));
    // Makes sure there is a list to ask, so that the check below sees an empty list and not a null
    // one.
    element.init_bv_list();
    element.generate_bv_list(false);
    EXPECT_TRUE(element.get_bv_list()->empty());
    // init_bv_list() was never called here, and copying from a missing list is an internal error.
    PGM_CHAIN_ELEMENT without_list;
    std::deque<PGMIO_BIT_VECTOR*> none;
    EXPECT_FATAL_INTERNAL_ERROR(without_list.copy_bv_list(none, false, false), "m_bv_list != NULL", "PGMIO");
}

// ---- Setting flashes up

TEST(PgmChainElementChildren, ParallelFlashSetupsSetTheLoaderFlags)
{
    FIXTURE f;
    CHAIN_TEST_READER reader;  // no loader image: the element gets a blank image
    // Only flashes registered in the world can be set up by name.
    f.world.flash("QSPI_64MB", 34, 1024);
    f.world.flash("CFI_2MB", 34, 512);
    struct CASE
    {
        const char* name;
        bool qpfl, npfl;
    };
    // The lower-case name must find QSPI_64MB, so the lookup does not depend on case.
    const CASE cases[] = {{"qspi_64mb", true, false}, {"CFI_2MB", false, false}};
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.name);
        PGM_CHAIN_ELEMENT element(f.fpga);
        // Both loader flags start set. The setup then has to clear the one that does not fit the
        // flash name, as the CFI row checks.
        element.set_qpfl_ip_present(true);
        element.set_npfl_ip_present(true);
        std::string name = c.name;
        EXPECT_TRUE(element.setup_cfi_child_device(&name, 0x5, false));
        ASSERT_NE(element.get_bitfield(), nullptr);
        EXPECT_EQ(element.get_bitfield()->get_creator(), "Programmer");
        ASSERT_NE(element.get_bitfield()->get_sec_bitfield(), nullptr);
        EXPECT_TRUE(element.get_bitfield()->get_sec_bitfield()->is_pfl());
        EXPECT_TRUE(element.has_pfl_child());
        EXPECT_TRUE(element.is_pfl());
        EXPECT_EQ(element.has_qpfl_child(), c.qpfl);
        EXPECT_EQ(element.has_npfl_child(), c.npfl);
        EXPECT_EQ(element.get_qpfl_ip_present(), c.qpfl);
        // The mask given to the setup ends up on child 0, although the blank image was only made
        // during that call.
        EXPECT_EQ(element.get_child_operation_mask(0), 0x5u);
        // The last argument of the setup was false, and no frame list is made.
        EXPECT_EQ(element.get_bv_list(), nullptr);
    }
    PGM_CHAIN_ELEMENT unknown(f.fpga);
    std::string name = "NOSUCH";
    // A name that is not in the catalogue is no failure: the call answers true and leaves the
    // element without an image.
    EXPECT_TRUE(unknown.setup_cfi_child_device(&name, 1, false));
    EXPECT_EQ(unknown.get_bitfield(), nullptr);

    PGM_CHAIN_ELEMENT three(f.fpga);
    // The flashes keep the order of the names, and the first one is selected afterwards.
    EXPECT_TRUE(three.setup_cfi_child_devices(std::vector<std::string>{"cfi_1mb", "cfi_2mb", "qspi_64mb"}, 1, 3));
    ASSERT_NE(three.get_bitfield(), nullptr);
    EXPECT_TRUE(three.is_multiple_flash());
    EXPECT_EQ(three.get_number_of_flash_device(), 3u);
    EXPECT_EQ(three.get_flash_index(), 0u);
    EXPECT_TRUE(three.has_pfl_child());
    for (unsigned i = 0; i < 3; ++i)
        EXPECT_TRUE(three.get_bitfield()->get_sec_bitfield_list_element(i)->is_pfl());
    EXPECT_EQ(three.get_bitfield()->get_sec_device_name(2), "QSPI_64MB");
    EXPECT_EQ(three.get_sec_device(1)->get_name(), "CFI_2MB");
}

TEST(PgmChainElementChildren, FlashesAndDevicesWithoutConstantSetsAreRefusedByName)
{
    // The names come from the user's chain: a flash or device whose constant sets the
    // installation lacks is a refusal naming it, not an abort.
    FIXTURE f;
    CHAIN_TEST_READER reader;  // no loader or helper image
    // The flash stays in the catalogue but loses its constant sets. This separates "known but not
    // supported" from the unknown name, which is accepted in the test above.
    f.world.withdraw(f.world.flash("CFI_BARE", 34, 512));
    f.world.withdraw(f.world.flash("ZPDS_BARE", 10, 128));
    const ZUR_UROICE* bare_fpga = f.world.add("TK1BARE", 7);
    f.world.withdraw(bare_fpga);
    // One way of setting a flash up, with the device whose name the refusal must give.
    struct ROW
    {
        const char* what;
        const ZUR_UROICE* device;
        std::function<bool(PGM_CHAIN_ELEMENT&)> setup;
        const char* refused;
    };
    // In the first three rows the flash is refused, in the last the element's own device. Names
    // are given in either case, but the message shows the registered one.
    const ROW rows[] = {
        {"parallel flash", f.fpga,
         [](PGM_CHAIN_ELEMENT& e) { std::string n = "cfi_bare"; return e.setup_cfi_child_device(&n, 1, false); },
         "CFI_BARE"},
        {"parallel flashes", f.fpga,
         [](PGM_CHAIN_ELEMENT& e) {
             return e.setup_cfi_child_devices(std::vector<std::string>{"CFI_1MB", "CFI_BARE"}, 1, 2);
         },
         "CFI_BARE"},
        {"serial flash", f.fpga,
         [](PGM_CHAIN_ELEMENT& e) { std::string n = "ZPDS_BARE"; return e.setup_child_device(&n, 1, false); },
         "ZPDS_BARE"},
        {"loader device", bare_fpga,
         [](PGM_CHAIN_ELEMENT& e) { std::string n = "CFI_1MB"; return e.setup_cfi_child_device(&n, 1, false); },
         "TK1BARE"},
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.what);
        PGM_CHAIN_ELEMENT element(row.device);
        msg_test_clear_messages();
        EXPECT_FALSE(row.setup(element));
        EXPECT_EQ(msg_test_count(MSG_TEST_INTERNAL_ERROR), 0u);
        // The last word is the refusal (a missing loader file is reported before it).
        const auto messages = msg_test_get_messages();
        // ASSERT, because back() on an empty list is undefined.
        ASSERT_FALSE(messages.empty());
        // One refusal per setup, even though the second row also names a flash that is supported.
        EXPECT_EQ(msg_test_count(MSG_TEST_ERROR, 210009), 1u);
        EXPECT_EQ(messages.back().text, std::string("Device ") + row.refused + " is not supported");
    }

    // A secondary image for a catalogue flash without sets changes nothing.
    PGMIO_BITFIELD image("t", 8);
    const unsigned char data[1] = {0x5A};
    msg_test_clear_messages();
    EXPECT_FALSE(image.init_sec_bitfield(8, "CFI_BARE", const_cast<unsigned char*>(data)));
    // The refused call must not leave a half-made secondary image behind.
    EXPECT_EQ(image.get_sec_bitfield(), nullptr);
    EXPECT_EQ(msg_test_count(MSG_TEST_INTERNAL_ERROR), 0u);
    EXPECT_EQ(msg_test_count(MSG_TEST_ERROR, 210009), 1u);
}

TEST(PgmChainElementChildren, SerialFlashSetupNeedsTheHelperImage)
{
    FIXTURE f;
    CHAIN_TEST_READER reader;
    CHAIN_TEST_F2P f2p;
    TEST_FOLDER folder("chain_");
    // The helper image is looked for below this folder, so it must be set before the first setup.
    gen_set_device_db_fullpath(folder.path());
    f.world.flash("ZPDS16", 10, 16 * 8);
    PGM_CHAIN_ELEMENT element(f.fpga);
    std::string name;
    EXPECT_FALSE(element.setup_child_device(&name, 1, false));
    // An unknown serial flash is refused, unlike an unknown parallel one.
    name = "NOSUCH";
    EXPECT_FALSE(element.setup_child_device(&name, 1, false));
    name = "zpds16";
    EXPECT_FALSE(element.setup_child_device(&name, 1, false));  // no helper image
    CHAIN_TEST_READER::SCRIPT helper;
    // A function and not a ready image, so each load gets an image of its own.
    helper.image = [] { return new PGMIO_BITFIELD("helper", 64); };
    helper.device = f.fpga;
    // The path is built from the database folder and the element's device name in lower case:
    // TK1ABC gives sfl_tk1abc.sof.
    reader.script(folder.path() + "/programmer/sfl_tk1abc.sof", helper);
    EXPECT_TRUE(element.setup_child_device(&name, 3, false));
    ASSERT_NE(element.get_bitfield(), nullptr);
    // The element's image is the helper image itself, to which the flash is added as a secondary
    // image.
    EXPECT_EQ(element.get_bitfield()->get_creator(), "helper");
    const PGMIO_SEC_BITFIELD* sec = element.get_bitfield()->get_sec_bitfield();
    ASSERT_NE(sec, nullptr);
    EXPECT_TRUE(sec->is_sfl());
    // The flash was registered with 16 x 8 = 128 bits, and the secondary image takes that size.
    EXPECT_EQ(sec->get_bit_size(), 128u);
    EXPECT_EQ(element.get_child_user_display_name(0), "ZPDS16");
    EXPECT_EQ(element.get_child_operation_mask(0), 3u);
    // The secondary image is marked, but the element's own flag is not set by this call.
    EXPECT_FALSE(element.has_sfl_child());
}

TEST(PgmChainElementChildren, FlashFilesAttachOnlyWithAUsableSecondaryImage)
{
    FIXTURE f;
    CHAIN_TEST_READER reader;
    CHAIN_TEST_READER::SCRIPT plain;
    // A secondary image that lacks both the pfl mark and a mapping. The file can be read, but its
    // contents cannot be attached.
    plain.image = [] {
        auto* image = new PGMIO_BITFIELD("t", 64);
        image->set_sec_bitfield(new PGMIO_SEC_BITFIELD(64, false));
        return image;
    };
    plain.device = f.cfi;
    plain.device_name = "CFI_1MB";
    reader.script("/d/plain.pof", plain);
    CHAIN_TEST_READER::SCRIPT pfl;
    pfl.image = [] {
        // The secondary image starts with no bits at all, while its block and the main image have
        // 32. After attaching it must have the 32 bits.
        auto* image = new PGMIO_BITFIELD("t", 32, true);
        auto* sec = new PGMIO_SEC_BITFIELD(0, false);
        sec->set_pfl(true);
        sec->set_checksum(0x55);
        auto* mapping = new PGMIO_FLASH_MAPPING();
        mapping->add_block(2, block("CFI_1MB", 0, 32));
        sec->set_flash_mapping(mapping);
        image->set_sec_bitfield(sec);
        return image;
    };
    pfl.device = f.cfi;
    // This name and the name of the block differ, so the checks below can tell which of the two
    // each result came from.
    pfl.device_name = "NAND_1GB";
    reader.script("/d/pfl.pof", pfl);

    PGM_CHAIN_ELEMENT element(f.fpga);
    // The element needs a flash with a child at index 0 before a file can be attached to it.
    element.set_bitfield(single_flash(flash_of(1)));
    FIO_PATH plain_path("/d/plain.pof");
    EXPECT_FALSE(element.load_child_data(plain_path, false, 0));
    EXPECT_EQ(chain_test_count("EPGMIO_CANT_LOAD_CHILD_FILE"), 1u);
    FIO_PATH missing("/d/missing.pof");
    // A path the reader does not know is refused as well.
    EXPECT_FALSE(element.load_child_data(missing, false, 0));

    FIO_PATH pfl_path("/d/pfl.pof");
    ASSERT_TRUE(element.load_child_data(pfl_path, false, 0));
    const PGMIO_SEC_BITFIELD* sec = element.get_bitfield()->get_sec_bitfield();
    EXPECT_EQ(sec->get_bit_size(), 32u);
    // The block and the registered flash are called CFI_1MB; the reader's NAND name only decides
    // which loader flag is set.
    EXPECT_EQ(sec->get_device_name(), "CFI_1MB");
    EXPECT_EQ(sec->get_base_address()[0], 0xFF);
    // The checksum comes over from the file's secondary image.
    EXPECT_EQ(sec->get_checksum(), 0x55u);
    EXPECT_TRUE(element.has_npfl_child());
    EXPECT_FALSE(element.has_qpfl_child());
    EXPECT_TRUE(element.has_pfl_child());
    FIO_PATH attached;
    element.get_child_filename(0, attached);
    EXPECT_EQ(attached.fullpath(), "/d/pfl.pof");
    EXPECT_TRUE(element.has_pfl_pof_child());
}

// ---- Loader predicates and child checksums

TEST(PgmChainElementChildren, SerialLoaderSupportComesFromTheDeviceInformation)
{
    CHAIN_TEST_WORLD world;
    struct CASE
    {
        int family;
        bool support_asc;
        const char* ini;
        bool ini_on;
        bool id_based;
        bool supported;
    };
    // Families 7 and 56 are supported without looking at the device information. Family 20 goes by
    // IDs and needs either the support flag or its ini switched on; an ini that is named but off
    // is not enough.
    const CASE cases[] = {
        {7, false, "", false, false, true},          {56, false, "", false, false, true},
        {20, true, "", false, true, true},           {20, false, "", false, true, false},
        {20, false, "PGM_ASC_X", true, true, true},  {20, false, "PGM_ASC_X", false, true, false},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.family) + c.ini + std::to_string(c.ini_on));
        // Settings outlast a row: the ini switched on in one would make the next row, where it
        // must be off, succeed.
        cfg_test_clear_overrides();
        if (c.ini_on)
            cfg_set_on(c.ini);
        CHAIN_TEST_DEVICE described;
        described.name = "D";
        described.user_family = c.family;
        described.info.support_asc = c.support_asc;
        described.info.support_asc_ini = c.ini;
        const ZUR_UROICE* device = world.add(described);
        // Starts as the opposite, so the result must have been written by the call.
        bool sfl_supported = !c.supported;
        EXPECT_EQ(PGM_CHAIN_ELEMENT::is_pofid_jtagid_based_sfl_grammar(device, sfl_supported), c.id_based);
        EXPECT_EQ(sfl_supported, c.supported);
        if (c.family == 20)
        {
            EXPECT_EQ(PGM_CHAIN_ELEMENT(device).supports_sfl(), c.supported);
        }
    }
    // Leaves no setting behind for the tests that run after this one.
    cfg_test_clear_overrides();
    EXPECT_FALSE(PGM_CHAIN_ELEMENT().supports_sfl());
    EXPECT_FATAL_INTERNAL_ERROR(
        {
            bool unused = false;
            PGM_CHAIN_ELEMENT::is_pofid_jtagid_based_sfl_grammar(nullptr, unused);
        },
        "device != NULL", "PGMIO");
}

TEST(PgmChainElementChildren, ChildChecksumsByLoaderKind)
{
    FIXTURE f;
    FIO_PATH file("/d/flash.pof");
    // Makes an element with one flash of two children, or two flashes with one and two children.
    // The path's ending and the flags set later select the checksum rule.
    auto make = [&](const char* path, bool multi) {
        auto element = std::make_unique<PGM_CHAIN_ELEMENT>(f.fpga);
        PGMIO_BITFIELD* image = multi ? multi_flash({1, 2}) : single_flash(flash_of(2));
        image->set_jam_checksum(0x4321);
        for (unsigned i = 0; i < (multi ? 2u : 1u); ++i)
        {
            PGMIO_SEC_BITFIELD* sec = multi ? image->get_sec_bitfield_list_element(i) : image->get_sec_bitfield();
            // One byte differs per flash, 0x10 in the first and 0x20 in the second, so a byte sum
            // names the flash it was taken from.
            sec->get_base_address()[0] = static_cast<unsigned char>(0x10 * (i + 1));
        }
        element->set_bitfield(image);
        element->set_path(FIO_PATH(path));
        return element;
    };
    auto jam = make("/d/a.jam", false);
    EXPECT_EQ(jam->get_child_checksum(0, false, false), 0u);  // no file attached
    // A child reports a checksum only once a file is attached to it. With a .jam path that is the
    // image's stored value, not a sum.
    jam->set_child_filename(0, file);
    EXPECT_EQ(jam->get_child_checksum(0, false, false), 0x4321u);

    auto pfl = make("/d/a.sof", true);
    pfl->set_has_pfl_child(true);
    // Child 2 is the second child of flash 1, after the one child of flash 0.
    pfl->set_child_filename(2, file);
    EXPECT_EQ(pfl->get_child_checksum(2, false, true), 0x20u);  // flash 1's byte sum
    // With the last argument false the checksum is that of the whole image for this device, not of
    // the flash alone.
    EXPECT_EQ(pfl->get_child_checksum(2, false, false), pfl->get_bitfield()->get_checksum(f.fpga, false, false));

    auto sfl = make("/d/a.sof", false);
    sfl->set_has_sfl_child(true);
    sfl->set_child_filename(1, file);
    // The serial loader's child gives the byte sum of the only flash, here with the same last
    // argument that gave the image checksum above.
    EXPECT_EQ(sfl->get_child_checksum(1, false, false), 0x10u);
    EXPECT_EQ(sfl->get_sfl_image_checksum(false), sfl->get_bitfield()->get_checksum(f.fpga, false, false));
    EXPECT_EQ(PGM_CHAIN_ELEMENT().get_sfl_image_checksum(false), 0u);
}

TEST(PgmChainElementChildren, FlashFilesSetUpByNameAttachToTheirChild)
{
    FIXTURE f;
    CHAIN_TEST_READER reader;
    f.world.flash("CFI_2MB", 34, 512);
    auto pfl_file = [&](const std::string& name) {
        CHAIN_TEST_READER::SCRIPT s;
        // Captures the name by value because the script runs this after pfl_file() has returned.
        s.image = [name] {
            auto* image = new PGMIO_BITFIELD("t", 512, true);
            auto* sec = new PGMIO_SEC_BITFIELD(0, false);
            sec->set_pfl(true);
            auto* mapping = new PGMIO_FLASH_MAPPING();
            mapping->add_block(2, block(name, 0, 512));
            sec->set_flash_mapping(mapping);
            image->set_sec_bitfield(sec);
            return image;
        };
        // Registered under a name of its own, so that it does not replace the flash that the
        // element sets up.
        s.device = f.world.flash(name + "_FILE", 7, 64);
        s.device_name = name;
        return s;
    };
    reader.script("/d/one.pof", pfl_file("CFI_2MB"));

    PGM_CHAIN_ELEMENT single(f.fpga);
    FIO_PATH one("/d/one.pof");
    // This form takes a path instead of a mask: it sets the flash up by name and attaches the file
    // in one call.
    EXPECT_TRUE(single.setup_cfi_child_device("cfi_2mb", one));
    ASSERT_NE(single.get_pre_merged_bitfield(), nullptr);
    EXPECT_TRUE(single.has_pfl_child());
    // Searches all children, as the test does not fix which index the file is attached to.
    bool attached = false;
    for (unsigned i = 0; i < single.get_n_children(4); ++i)
    {
        FIO_PATH out;
        single.get_child_filename(i, out);
        attached = attached || out.fullpath() == "/d/one.pof";
    }
    EXPECT_TRUE(attached);

    PGM_CHAIN_ELEMENT two(f.fpga);
    // Both flashes have to exist before a file can be attached to the second one by its index.
    ASSERT_TRUE(two.setup_cfi_child_devices(std::vector<std::string>{"CFI_1MB", "CFI_2MB"}, 0, 2));
    EXPECT_TRUE(two.setup_cfi_child_device("CFI_2MB", one, 1));
    // The first child of flash 1, asked for after the file was attached, so that the index fits
    // the mappings as they are now.
    const unsigned child = two.get_n_page_before_flash_index(1);
    FIO_PATH out;
    two.get_child_filename(child, out);
    EXPECT_EQ(out.fullpath(), "/d/one.pof");
    // The size shows that the file's contents went into flash 1 and not only its name.
    EXPECT_EQ(two.get_bitfield()->get_sec_bitfield_list_element(1)->get_bit_size(), 512u);
}
