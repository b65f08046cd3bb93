// The base flash mapping: block lists, all-blocks order, the option block and copies.
#include "pgmio_flash_mapping.h"

#include "msg_test.h"
#include "pgmio_pcf_fixtures.h"
#include "pgmio_pcf_info_export.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
// Fills a flash mapping with small named blocks that carry addresses and sizes but no data, then
// reads them back by kind and index. Three of the tests share the five blocks made by `fill`; the
// hex list test builds its own on a mapping without a device. Blocks handed to add_block are left
// to the mapping, while blocks held in a unique_ptr stay with the test. Broken rules are expected
// to raise a fatal internal error, as opposed to the quiet answers some calls give for an index
// past the end.
typedef PGMIO_FLASH_MAPPING MAP;

// Returns a raw new object, so the caller has to hand it to a mapping or wrap it in a unique_ptr.
// `locked` defaults to true, so a block is unlocked only where a test asks for it.
PGMIO_LOGICAL_ADDR_DATA* mapped_block(const char* name, std::uint32_t start, std::uint32_t bits, bool locked = true)
{
    return new PGMIO_LOGICAL_ADDR_DATA(start, 0xFFFFFFFFu, nullptr, bits, bits, name, 0, 0, locked, false, false);
}

// One bottom-boot block B, pages P0 and P1, and an unlocked option block O.
void fill(MAP& mapping)
{
    mapping.add_block(MAP::PGMIO_BOTTOM_BOOT, mapped_block("B", 0x0, 8));
    mapping.add_block(MAP::PGMIO_MAIN_BLOCK, mapped_block("P0", 0x100, 16, false));
    mapping.add_block(MAP::PGMIO_MAIN_BLOCK, mapped_block("P1", 0x200, 24));
    mapping.add_block(MAP::PGMIO_HEX_BLOCK, mapped_block("H0", 0x300, 32));
    mapping.set_option_data(0x400, nullptr, 40, "O");
}
}  // namespace

TEST(PgmioFlashMapping, AllBlocksInOneOrder)
{
    const std::unique_ptr<PGMIO_PCF_FILE_INFO> cfi = pgmio_test_make_cfi_flash({{0x89, "ZPFC64"}});
    MAP mapping(cfi.get());
    fill(mapping);
    // P0, P1, B and O make four; H0 is left out because hex blocks are not part of the all-blocks
    // view.
    EXPECT_EQ(mapping.get_n_pages(MAP::PGMIO_ALL_BLOCKS), 4u);
    EXPECT_EQ(mapping.get_n_blocks(7), 4u);
    struct ROW
    {
        const char* name;
        std::uint32_t start;
        std::uint32_t bits;
        bool locked;
    };
    // Main pages come first, then the boot block, then the option block, although B was added
    // first. The fifth row lies past the end and expects neutral values: an empty name, zeros and
    // locked.
    const ROW rows[] = {{"P0", 0x100, 16, false}, {"P1", 0x200, 24, true}, {"B", 0, 8, true}, {"O", 0x400, 40, false},
                        {"", 0, 0, true}};
    for (unsigned i = 0; i < 5; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(mapping.get_block_name(MAP::PGMIO_ALL_BLOCKS, i), rows[i].name);
        EXPECT_EQ(mapping.get_block_start_address(MAP::PGMIO_ALL_BLOCKS, i), rows[i].start);
        EXPECT_EQ(mapping.get_block_bit_size(MAP::PGMIO_ALL_BLOCKS, i), rows[i].bits);
        EXPECT_EQ(mapping.is_block_locked(MAP::PGMIO_ALL_BLOCKS, i), rows[i].locked);
        EXPECT_EQ(mapping.get_flash_map_type(MAP::PGMIO_ALL_BLOCKS, i), PGMIO_FLASH_MAP_DATA_DEFAULT);
    }
    EXPECT_EQ(mapping.get_block_name(MAP::PGMIO_HEX_BLOCK, 0), "H0");
    // An index past the end of a valid kind gives null, whereas kind 4 is no block list at all and
    // is fatal.
    EXPECT_EQ(mapping.get_block(MAP::PGMIO_MAIN_BLOCK, 2), nullptr);
    EXPECT_FATAL_INTERNAL_ERROR(mapping.get_block(4, 0), "error", "PGMIO");
}

TEST(PgmioFlashMapping, OptionBlockCountsOnlyUnlockedOnParallelFlash)
{
    const std::unique_ptr<PGMIO_PCF_FILE_INFO> asc = pgmio_test_make_asc_device();
    MAP without_cfi(asc.get());
    fill(without_cfi);
    // The blocks are the same as in the test above, but on this device the option block is not
    // counted, so P0, P1 and B remain.
    EXPECT_EQ(without_cfi.get_n_pages(MAP::PGMIO_ALL_BLOCKS), 3u);

    const std::unique_ptr<PGMIO_PCF_FILE_INFO> cfi = pgmio_test_make_cfi_flash({{0x89, "ZPFC64"}});
    MAP locked(cfi.get());
    fill(locked);
    // `fill` leaves O unlocked; locking it takes it out of the count, which drops from 4 to 3.
    locked.get_option_data()->set_locked(true);
    EXPECT_EQ(locked.get_n_pages(MAP::PGMIO_ALL_BLOCKS), 3u);
    EXPECT_EQ(locked.get_block_name(MAP::PGMIO_ALL_BLOCKS, 3), "O");  // still found by index

    // Re-setting the option data keeps start and name and unlocks it.
    const unsigned char data[2] = {0x12, 0x34};
    locked.set_option_data(0x999, data, 16, "other");
    EXPECT_EQ(locked.get_option_start_address(), 0x400u);
    EXPECT_EQ(locked.get_option_data()->get_name(), "O");
    EXPECT_FALSE(locked.get_option_data()->is_locked());
    EXPECT_EQ(locked.get_n_pages(MAP::PGMIO_ALL_BLOCKS), 4u);
    locked.set_option_data_name("nand");
    EXPECT_EQ(locked.get_option_data()->get_source_name(), "nand");
    // Copying from null clears the option block, so its start address reads 0 instead of 0x400.
    locked.copy_option_data(nullptr);
    EXPECT_EQ(locked.get_option_start_address(), 0u);
}

TEST(PgmioFlashMapping, HexScratchListAndListEdits)
{
    MAP mapping;
    mapping.add_block(MAP::PGMIO_HEX_BLOCK, mapped_block("H0", 0, 8));
    mapping.add_block(MAP::PGMIO_HEX_BLOCK, mapped_block("H1", 0, 8));
    // Asking for a single hex block returns a shared one-element list, held here by reference. The
    // next indexed call refills that same list, so `second` turns from H1 to H0 without being
    // assigned. Use the result before asking for another index.
    MAP::BLOCK_LIST& second = mapping.get_block_list(MAP::PGMIO_HEX_BLOCK, 1);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0]->get_name(), "H1");
    mapping.get_block_list(MAP::PGMIO_HEX_BLOCK, 0);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0]->get_name(), "H0");
    EXPECT_EQ(mapping.get_block_list(MAP::PGMIO_HEX_BLOCK).size(), 2u);
    EXPECT_FATAL_INTERNAL_ERROR(mapping.get_block_list(MAP::PGMIO_HEX_BLOCK, 2),
                                "hex_index >= 0 && static_cast<std::size_t>(hex_index) < list->size()", "PGMIO");
    EXPECT_FATAL_INTERNAL_ERROR(mapping.get_block_list(5), "error", "PGMIO");

    std::unique_ptr<PGMIO_LOGICAL_ADDR_DATA> source(mapped_block("S", 0x80, 16));
    // `source` keeps owning its block and is destroyed before `mapping`, so the mapping must not
    // hold on to this pointer.
    mapping.set_block(MAP::PGMIO_HEX_BLOCK, 0, source.get());
    EXPECT_EQ(mapping.get_block_name(MAP::PGMIO_HEX_BLOCK, 0), "S");
    EXPECT_FATAL_INTERNAL_ERROR(mapping.set_block(MAP::PGMIO_HEX_BLOCK, 2, source.get()), "ptr->size() > index",
                                "PGMIO");
    // The block is put into a unique_ptr before the removal, because remove_block only unlinks it
    // and the mapping can no longer lead to it afterwards.
    std::unique_ptr<PGMIO_LOGICAL_ADDR_DATA> removed(mapping.get_block(MAP::PGMIO_HEX_BLOCK, 1));
    mapping.remove_block(MAP::PGMIO_HEX_BLOCK, 1);
    EXPECT_EQ(mapping.get_n_pages(MAP::PGMIO_HEX_BLOCK), 1u);
    EXPECT_FATAL_INTERNAL_ERROR(mapping.remove_block(MAP::PGMIO_HEX_BLOCK, 1), "ptr->size() > index", "PGMIO");
    mapping.set_block_name(MAP::PGMIO_HEX_BLOCK, 0, "renamed");
    // There is no index 9, and renaming there is silently ignored, unlike set_block and
    // remove_block, which are fatal for a bad index.
    mapping.set_block_name(MAP::PGMIO_HEX_BLOCK, 9, "nothing");
    EXPECT_EQ(mapping.get_block_name(MAP::PGMIO_HEX_BLOCK, 0), "renamed");
}

TEST(PgmioFlashMapping, CopiesAreDeepAndPlacementIsNotHere)
{
    const std::unique_ptr<PGMIO_PCF_FILE_INFO> cfi = pgmio_test_make_cfi_flash({{0x89, "ZPFC64"}});
    MAP mapping(cfi.get());
    fill(mapping);
    mapping.set_data_checksum(0xABCD);
    mapping.set_pfl_pof_version(3);
    std::unique_ptr<PGMIO_LOGICAL_ADDR_DATA> boot(mapped_block("boot", 0, 8));
    mapping.set_cmf_data_ptr(boot.get());

    const MAP copy(mapping);
    EXPECT_EQ(copy.get_pcf_file_info(), cfi.get());
    EXPECT_EQ(copy.get_data_checksum(), 0xABCDu);
    EXPECT_EQ(copy.get_pfl_pof_version(), 3u);
    // `boot` stays owned by the test; the copy does not take the pointer over and starts with
    // null.
    EXPECT_EQ(copy.get_cmf_data_ptr(), nullptr);
    EXPECT_EQ(copy.get_n_pages(MAP::PGMIO_ALL_BLOCKS), 4u);
    for (int kind = 0; kind < 4; ++kind)
        for (unsigned i = 0; i < copy.get_n_pages(kind); ++i)
        {
            // Different pointers with equal names show that the blocks themselves were cloned and
            // not just the lists of pointers.
            EXPECT_NE(copy.get_block(kind, i), mapping.get_block(kind, i));
            EXPECT_EQ(copy.get_block_name(kind, i), mapping.get_block_name(kind, i));
        }
    EXPECT_NE(copy.get_option_data(), mapping.get_option_data());

    std::vector<PGMIO_BITFIELD*> images;
    // The base class places nothing: it succeeds even with null arguments and adds no image.
    EXPECT_TRUE(mapping.create_flash_image(images, nullptr, nullptr, nullptr, false, nullptr, nullptr));
    EXPECT_TRUE(images.empty());
    EXPECT_FATAL_INTERNAL_ERROR(MAP(nullptr), "pcf != NULL", "PGMIO");
}
