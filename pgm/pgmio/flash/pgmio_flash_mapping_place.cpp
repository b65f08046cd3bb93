// Placement of blocks into a device image, page addresses of the base mapping, and the overlap
// check of the placed blocks.
#include "pgmio_flash_mapping.h"

#include "cfg.h"
#include "msg.h"
#include "pgmio_ccf.h"
#include "pgmio_msg.h"
#include "pgmio_pcf_info_export.h"
#include "vessick_internal_error.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>

namespace
{
// Copies data blocks into a device image and records which addresses they take. map_blocks does
// the copying, and the map_* methods around it choose the blocks, set their page addresses and
// compare the highest used address with the last usable one. A result of 0 means success, and
// other values are passed up to the caller. The address ranges recorded during placement are what
// check_data_overlap compares, so it belongs after the mapping calls. highest_end is carried from
// call to call and grows over all blocks placed.
constexpr unsigned FLASH_MAPPING_PLACE_PGM_MAX_AS_SUPPORTED_CASCADED_FLASH_COUNT = 3;
// Has two uses: as highest_end it says that no block is placed yet, and as a page end address it
// says that the page has no reserved end.
constexpr std::uint32_t FLASH_MAPPING_PLACE_NOTHING_PLACED = 0xFFFFFFFFu;

std::string flash_mapping_place_format_range(std::uint32_t start, std::uint32_t end)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "0x%08X - 0x%08X", start, end);
    return buf;
}

// True when something is placed past the last usable byte.
bool past_end(std::uint32_t last_usable_address, std::uint32_t highest_end)
{
    // Both addresses are inclusive, so a block ending exactly on the last usable byte still fits.
    // The first test is needed because the marker is the largest 32-bit value and would otherwise
    // look like an overrun.
    return highest_end != FLASH_MAPPING_PLACE_NOTHING_PLACED && last_usable_address < highest_end;
}

unsigned flash_mapping_place_cascade_count(PGMIO_CCF* setup)
{
    // A setup without cascading reports 0 but still has one device, and map_blocks asserts a count
    // of at least 1.
    const unsigned count = setup->get_cascaded_asc_count();
    return count == 0 ? 1 : count;
}
}  // namespace

// The two targets are independent: the automatic HEX file gets its rows even when no map file is
// wanted or open.
void PGMIO_FLASH_MAPPING::write_map_row(const std::string& row, bool write_map)
{
    if (cfg_is_on("PGM_AUTO_GENERATE_CFI_HEX_FILE", false))
        m_auto_hex_text += row;
    if (write_map && m_map_file != nullptr)
        append_map_file_text(row);
}

// Places each block that fits and returns 1 if at least one did not. A block that doesn't fit is
// skipped and the rest are still placed.
int PGMIO_FLASH_MAPPING::map_blocks(BLOCK_LIST& blocks, std::uint32_t& highest_end, unsigned char* image,
                                    bool write_map, unsigned duplicate_flash_count,
                                    std::vector<std::uint32_t>* address_info)
{
    SUITE_ASSERT_TEXT(PGMIO_MODULE_TAG, duplicate_flash_count > 0 && duplicate_flash_count <= FLASH_MAPPING_PLACE_PGM_MAX_AS_SUPPORTED_CASCADED_FLASH_COUNT, "duplicate_flash_count > 0 && duplicate_flash_count <= PGM_MAX_AS_SUPPORTED_CASCADED_FLASH_COUNT");
    PGMIO_ASSERT(m_pcf_file_info != NULL);
    // Image bytes in 64 bits: three cascaded flashes of 2 Gbit pass 32 bits.
    const std::uint64_t image_bytes =
        (std::uint64_t(duplicate_flash_count) * m_pcf_file_info->get_device_bit_count() + 7) / 8;
    const bool rows = write_map || cfg_is_on("PGM_AUTO_GENERATE_CFI_HEX_FILE", false);
    bool skipped = false;
    for (PGMIO_LOGICAL_ADDR_DATA* block : blocks)
    {
        // The image takes the data in external byte order. Both ways out of the loop body turn the
        // block back to internal order, and a new exit has to do the same.
        PGMIO_ASSERT(block->change_endian(PGMIO_LOGICAL_ADDR_DATA::PGMIO_EXTERNAL_ENDIAN));
        PGMIO_ASSERT((block->get_offset() % 8) == 0);
        // Block sizes and offsets are in bits, so a size of 20 bits takes (20 + 7) / 8 = 3 bytes.
        const std::uint64_t n_bytes = (std::uint64_t(block->get_size()) + 7) / 8;
        const std::uint32_t start = block->get_page_start_address();
        // The pair covers the whole page from its start, without the offset, and is added before
        // the fit check, so skipped blocks are listed too.
        if (address_info != nullptr)
        {
            address_info->push_back(start);
            address_info->push_back(std::uint32_t(start + n_bytes - 1));
        }
        // The offset moves the start but not the end. A block of 256 bytes at 0x1000 with an
        // offset of 64 bits gives skip 8, pos 0x1008, count 248 and end_excl 0x1100.
        const std::uint64_t skip = block->get_offset() / 8;
        const std::uint64_t pos = std::uint64_t(start) + skip;
        const std::uint64_t count = n_bytes - skip;
        const std::uint64_t end_excl = pos + count;
        const std::uint32_t reserved_end = block->get_page_end_address();
        // end_excl is one past the last byte while reserved_end is the last byte itself, hence the
        // - 1. The count test keeps an empty block from being judged by its end address.
        if (end_excl > image_bytes || (count > 0 && end_excl - 1 > reserved_end))
        {
            // The block stays unplaced; its data goes back to the order it came in.
            skipped = true;
            PGMIO_ASSERT(block->change_endian(PGMIO_LOGICAL_ADDR_DATA::PGMIO_INTERNAL_ENDIAN));
            continue;
        }
        if (count > 0 && block->get_data() != nullptr)
            std::copy_n(block->get_data(), count, image + pos);
        const std::uint32_t end = std::uint32_t(end_excl - 1);
        std::uint32_t recorded_end = end;
        if (rows)
        {
            const char* mark = block->is_updated() ? "\t(updated)" : "";
            std::string row(block->get_name());
            char buf[96];
            if (reserved_end == FLASH_MAPPING_PLACE_NOTHING_PLACED)
                std::snprintf(buf, sizeof buf, "\t\t0x%.8X\t\t0x%.8X%s\n", unsigned(pos), end, mark);
            else
            {
                // With a reserved end the row shows that end first and the end of the data in
                // brackets, such as 0x0001FFFF (0x00012345). write_auto_cfi_hex_file reads the
                // first two numbers, so its range runs to the reserved end.
                std::snprintf(buf, sizeof buf, "\t\t0x%.8X\t\t0x%.8X (0x%.8X)%s\n", unsigned(pos), reserved_end, end,
                              mark);
                recorded_end = reserved_end;
            }
            write_map_row(row + buf, write_map);
        }
        block->set_address_range(std::uint32_t(pos), recorded_end);
        // The marker has to be tested by itself, since no address is greater than it.
        if (highest_end == FLASH_MAPPING_PLACE_NOTHING_PLACED || recorded_end > highest_end)
            highest_end = recorded_end;
        PGMIO_ASSERT(block->change_endian(PGMIO_LOGICAL_ADDR_DATA::PGMIO_INTERNAL_ENDIAN));
    }
    return skipped ? 1 : 0;
}

// Walks all main pages, whichever page is asked for, because the place of a page in sequence
// depends on the pages before it. Returns 1 when a fixed range is reversed or too small for its
// page.
int PGMIO_FLASH_MAPPING::assign_page_addresses(PGMIO_CCF* setup, unsigned)
{
    std::uint64_t address = 0;
    const BLOCK_LIST& pages = m_block_lists[PGMIO_MAIN_BLOCK];
    for (unsigned i = 0; i < pages.size(); ++i)
    {
        PGMIO_LOGICAL_ADDR_DATA* page = pages[i];
        const std::uint64_t n_bytes = (std::uint64_t(page->get_size()) + 7) / 8;
        const unsigned mode = setup->get_addr_scheme(i);
        // Mode 0 puts the page at the running address, right behind the one before it.
        if (mode == 0)
        {
            page->set_page_start_address(std::uint32_t(address));
            page->set_auto_placed(false);
            address += n_bytes;
        }
        else if (mode == 1)
        {
            // The page has a fixed range, inclusive at both ends and given in bytes, while the
            // page size is in bits: 0x1000 to 0x10FF holds 256 * 8 = 2048 bits. The running
            // address goes on behind the range, not behind the data.
            const std::uint32_t first = setup->get_start_address(i);
            const std::uint32_t last = setup->get_end_address(i);
            if (last < first || (std::uint64_t(last) - first + 1) * 8 < page->get_size())
                return 1;
            address = std::uint64_t(last) + 1;
        }
        else
            address += n_bytes;
        // Rounds up to an even address: after a 5-byte page at 0, the next one starts at 6.
        address = (address + 1) & ~std::uint64_t(1);
    }
    return 0;
}

// Loading comes first because it fills the list that is then mapped. A nonzero result of either
// step is returned at once, before the end check.
int PGMIO_FLASH_MAPPING::map_block_list(int kind, std::uint32_t default_start_address,
                                        std::uint32_t last_usable_address, PGMIO_CCF* setup,
                                        std::uint32_t& highest_end, unsigned char* image, bool write_map,
                                        int hex_file_index, int hex_block_index,
                                        std::vector<std::uint32_t>* address_info)
{
    const int loaded = load_hex_blocks(kind, default_start_address, last_usable_address, setup, hex_file_index);
    if (loaded != 0)
        return loaded;
    const int mapped = map_blocks(get_block_list(kind, hex_block_index), highest_end, image, write_map,
                                  flash_mapping_place_cascade_count(setup), address_info);
    if (mapped != 0)
        return mapped;
    return past_end(last_usable_address, highest_end) ? 1 : 0;
}

int PGMIO_FLASH_MAPPING::map_single_block(int kind, std::uint32_t last_usable_address, PGMIO_CCF* setup,
                                          std::uint32_t& highest_end, unsigned char* image, bool write_map,
                                          unsigned page_index, std::vector<std::uint32_t>* address_info)
{
    int result = assign_page_addresses(setup, page_index);
    if (result == 0)
    {
        BLOCK_LIST& list = kind == PGMIO_HEX_BLOCK ? get_block_list(kind, 0) : get_block_list(kind);
        PGMIO_ASSERT(page_index < list.size());
        // The one-element list holds the same pointer as the full list, so the address range that
        // map_blocks records lands on the real block.
        BLOCK_LIST one(1, list[page_index]);
        result = map_blocks(one, highest_end, image, write_map, flash_mapping_place_cascade_count(setup), address_info);
    }
    // A result of 4 goes ahead of the end check. Any other result, even 0, becomes 1 when
    // something lies past the last usable byte.
    if (result == 4)
        return 4;
    return past_end(last_usable_address, highest_end) ? 1 : result;
}

// Places m_cmf_data several times, stride bytes apart, by moving its page start before each pass.
// It needs at least two copies and stops at the first failure.
int PGMIO_FLASH_MAPPING::map_repeated_block(unsigned repeat_count, std::uint32_t stride,
                                            std::uint32_t last_usable_address, PGMIO_CCF* setup,
                                            std::uint32_t& highest_end, unsigned char* image, bool write_map,
                                            std::vector<std::uint32_t>* address_info)
{
    PGMIO_ASSERT(m_cmf_data != NULL);
    PGMIO_ASSERT(repeat_count > 0);
    PGMIO_ASSERT(repeat_count > 1 && stride > 0);
    const std::uint32_t start = m_cmf_data->get_page_start_address();
    BLOCK_LIST one(1, m_cmf_data);
    int result = 0;
    for (unsigned i = 0; result == 0 && i < repeat_count; ++i)
    {
        m_cmf_data->set_page_start_address(std::uint32_t(start + std::uint64_t(i) * stride));
        result = map_blocks(one, highest_end, image, write_map, flash_mapping_place_cascade_count(setup), address_info);
        if (result != 4 && past_end(last_usable_address, highest_end))
            result = 1;
    }
    // The loop leaves the page start on the last copy tried and the address range on one copy.
    // Both are set again, the range now spanning all copies: start 0, stride 0x40000 and 4 copies
    // give 0 to 0xFFFFF.
    m_cmf_data->set_page_start_address(start);
    const std::uint32_t end = std::uint32_t(start + std::uint64_t(repeat_count) * stride - 1);
    m_cmf_data->set_address_range(start, end);
    // Replaces the pairs that the single passes added with one pair for the whole span.
    if (address_info != nullptr)
        *address_info = {start, end};
    return result;
}

// Returns 7 after prompting for the first overlap found, otherwise 0. The option register joins
// the check only if its address is known from the device constants.
int PGMIO_FLASH_MAPPING::check_data_overlap(bool include_option_register)
{
    std::vector<PGMIO_LOGICAL_ADDR_DATA*> placed(m_block_lists[PGMIO_MAIN_BLOCK]);
    placed.insert(placed.end(), m_block_lists[PGMIO_HEX_BLOCK].begin(), m_block_lists[PGMIO_HEX_BLOCK].end());
    if (include_option_register && m_option_data != nullptr && m_pcf_file_info != nullptr)
    {
        const PGMIO_BRANNOW_CONSTANTS* constants = m_pcf_file_info->get_brannow_constants(0xFFFF);
        if (constants != nullptr)
        {
            const std::uint32_t start = constants->m_option_bits_addr;
            // The register size is in bits and the end is inclusive, hence / 8 and - 1.
            m_option_data->set_address_range(start,
                                             start + m_pcf_file_info->get_size_of_option_register() / 8 - 1);
            placed.push_back(m_option_data);
        }
    }
    if (m_cmf_data != nullptr)
        placed.push_back(m_cmf_data);
    // After sorting, a later block can't start before an earlier one, so one comparison per pair
    // is enough: its start must lie behind the earlier end. With a block at 0 to 0xFFFF, a start
    // of 0x10000 is free and 0xFFFF overlaps. The pointer list is a copy, so the mapping keeps its
    // own block order.
    std::stable_sort(placed.begin(), placed.end(),
                     [](const PGMIO_LOGICAL_ADDR_DATA* a, const PGMIO_LOGICAL_ADDR_DATA* b)
                     { return a->get_start_address() < b->get_start_address(); });
    for (std::size_t i = 0; i < placed.size(); ++i)
        for (std::size_t j = i + 1; j < placed.size(); ++j)
            if (placed[j]->get_start_address() <= placed[i]->get_end_address())
            {
                std::unique_ptr<MSG_O> prompt(msg_OPGMIO_DATA_OVERLAP(
                    placed[j]->get_name(), flash_mapping_place_format_range(placed[j]->get_start_address(), placed[j]->get_end_address()),
                    placed[i]->get_name(), flash_mapping_place_format_range(placed[i]->get_start_address(), placed[i]->get_end_address())));
                prompt->prompt();
                return 7;
            }
    return 0;
}
