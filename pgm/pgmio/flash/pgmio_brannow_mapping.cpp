// Configuration-flash devices: placement with wrap-around, page addresses after the option
// register, local-update pages, the page table in the option register and the overlap check.
#include "pgmio_brannow_mapping.h"

#include "cfg.h"
#include "msg.h"
#include "pgm_chain_element.h"
#include "pgmio_bitfield.h"
#include "pgmio_ccf.h"
#include "pgmio_ccf_precheck_internal.h"
#include "pgmio_flash_mapping_internal.h"
#include "pgmio_msg.h"
#include "pgmio_options.h"
#include "pgmio_pcf_info_export.h"
#include "vessick_internal_error.h"
#include "zur_uroice.h"
#include "zur_uroice_index.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <list>
#include <memory>

namespace
{
// Used both as a block's "no reserved end" value and as "no end yet" for the running end. The
// second use relies on unsigned wrap: last_end + 1 then gives 0, so the first list placed starts
// at address 0.
constexpr std::uint32_t NOTHING_PLACED = 0xFFFFFFFFu;
constexpr int DEV_FAMILY_BRANNOW = 58;
constexpr unsigned N_SLOTS = 8;
// All ones in 23 bits, and the size below is all ones in 25 bits. These are the widths of the
// start and length fields in a page table entry, and check_update_page treats the pair as a slot
// with nothing recorded.
constexpr std::uint32_t EMPTY_SLOT_START = 0x7FFFFF;
constexpr std::uint32_t EMPTY_SLOT_SIZE = 0x1FFFFFF;
constexpr PGMIO_PCF_OPTIONS_ENUM UPDATE_FLAGS_OPTION = PGMIO_PCF_OPTIONS_ENUM(11);
constexpr PGMIO_PCF_OPTIONS_ENUM SLOT_ENABLE_OPTION = PGMIO_PCF_OPTIONS_ENUM(30);
constexpr PGMIO_PCF_OPTIONS_ENUM SLOT_CODE_OPTION = PGMIO_PCF_OPTIONS_ENUM(31);
constexpr PGMIO_PCF_OPTIONS_ENUM PAGE_TABLE_OPTION = PGMIO_PCF_OPTIONS_ENUM(35);
constexpr PGMIO_PCF_OPTIONS_ENUM USER_CODE_OPTION = PGMIO_PCF_OPTIONS_ENUM(10);
constexpr PGMIO_PCF_OPTIONS_ENUM COMPRESSION_OPTION = PGMIO_PCF_OPTIONS_ENUM(28);
constexpr unsigned SCHEME_FAST_PASSIVE_PARALLEL = 6;
constexpr unsigned SCHEME_ACTIVE_SERIAL = 7;
constexpr unsigned SCHEME_ACTIVE_PARALLEL = 8;
constexpr unsigned SCHEME_PASSIVE_PARALLEL_X8 = 10;
constexpr unsigned SCHEME_ACTIVE_SERIAL_X4 = 13;

bool wrap_switch_on()
{
    return cfg_is_on("PGM_ALLOW_MEMORY_WRAP_AROUND", true);
}

std::string brannow_mapping_format_range(std::uint32_t start, std::uint32_t end)
{
    // The text is 23 characters plus the terminator, so 32 bytes hold the longest result.
    char buf[32];
    std::snprintf(buf, sizeof buf, "0x%08X - 0x%08X", start, end);
    return buf;
}

// Returns null both when there is no list and when the id is absent, so callers must test the
// result. If an id occurs twice, the first record wins.
const PGMIO_PCF_OPTIONS* find_option(const PGMIO_PCF_FILE_INFO* pcf, PGMIO_PCF_OPTIONS_ENUM id)
{
    const std::vector<PGMIO_PCF_OPTIONS*>* list = pcf->get_options_list();
    if (list == nullptr)
        return nullptr;
    for (const PGMIO_PCF_OPTIONS* option : *list)
        if (option != nullptr && option->m_option == id)
            return option;
    return nullptr;
}

bool is_local_update_image(const PGMIO_CCF* setup)
{
    return setup->is_apnd_local_update() || setup->is_base_local_update() || setup->is_complete_local_update();
}

bool is_remote_update_image(const PGMIO_CCF* setup)
{
    return setup->is_apnd_remote_update() || setup->is_base_remote_update();
}

// Appended images, remote or local. They are placed in reversed rank order, and their pages are
// compared with the addresses already recorded in the device chain's first bitfield.
bool is_application_image(const PGMIO_CCF* setup)
{
    return setup->is_apnd_remote_update() || setup->is_apnd_local_update();
}

bool compression_on(const PGMIO_CCF* setup)
{
    const PGMIO_OPTION option = setup->get_file_options()->get_option_value(COMPRESSION_OPTION);
    // The id is compared before the value is used, so an option returned under another id counts
    // as compression off.
    return option.get_option() == COMPRESSION_OPTION && static_cast<bool>(option);
}

void post_unsupported(const PGMIO_CCF* setup)
{
    std::unique_ptr<MSG_E> message(msg_EPGMIO_UNSUPPORTED_DEVICE(setup->get_file_options()->get_configuration_eprom()));
    message->post();
}
}  // namespace

// The two flags differ. m_wrap_used means no further block may wrap, and it is also set to forbid
// wrapping for hex blocks. m_block_wrapped is set only when a block was really split, and
// check_data_overlap depends on that distinction.
PGMIO_BRANNOW_MAPPING::PGMIO_BRANNOW_MAPPING(const PGMIO_PCF_FILE_INFO* pcf)
    : PGMIO_OLD_CFG_DEV_MAPPING(pcf), m_wrap_used(false), m_block_wrapped(false)
{
}

PGMIO_BRANNOW_MAPPING::~PGMIO_BRANNOW_MAPPING() = default;

std::uint32_t PGMIO_BRANNOW_MAPPING::option_register_bytes() const
{
    return get_pcf_file_info()->get_size_of_option_register() / 8;
}

// True if a hex block starts below the option register or a bottom boot block exists. The answer
// affects the size of a local-update page and one of the update flags in the option register.
bool PGMIO_BRANNOW_MAPPING::has_boot_data() const
{
    const PGMIO_BRANNOW_CONSTANTS* constants = get_pcf_file_info()->get_brannow_constants(0xFFFF);
    for (const PGMIO_LOGICAL_ADDR_DATA* block : m_block_lists[PGMIO_HEX_BLOCK])
        if (block->get_page_start_address() < constants->m_option_bits_addr)
            return true;
    return !m_block_lists[PGMIO_BOTTOM_BOOT].empty();
}

// Copies each block into the image at its page start address and records the range it took.
// Returns 0, or 1 when a block does not fit, and stops at the first failure. One block may be
// split at the device's last byte and continue at address 0. highest_end carries the highest end
// so far from call to call.
int PGMIO_BRANNOW_MAPPING::map_blocks(BLOCK_LIST& blocks, std::uint32_t& highest_end, unsigned char* image,
                                      bool write_map, unsigned, std::vector<std::uint32_t>*)
{
    const PGMIO_BRANNOW_CONSTANTS* constants = get_pcf_file_info()->get_brannow_constants(0xFFFF);
    const std::int64_t option_address = constants->m_option_bits_addr;
    const std::int64_t last = constants->m_top_address;
    const bool wrap = wrap_switch_on();
    std::int64_t limit = last;
    int result = 0;
    for (PGMIO_LOGICAL_ADDR_DATA* block : blocks)
    {
        if (result != 0)
            break;
        // Offsets are held in bits, but the copy works on whole bytes.
        if ((block->get_offset() % 8) != 0)
            PGMIO_INTERNAL_ERROR("(offset % 8) == 0");
        // The offset is the unused front of a local-update page. For a 100-byte area with a
        // 40-byte bitstream the offset is 480 bits, so skip is 60, n_bytes is 40 and the row
        // starts 60 bytes after the page start.
        const std::int64_t skip = block->get_offset() / 8;
        const std::int64_t n_bytes = (std::int64_t(block->get_size()) + 7) / 8 - skip;
        const unsigned char* source = block->get_data() != nullptr ? block->get_data() + skip : nullptr;
        const std::int64_t row_start = std::int64_t(block->get_page_start_address()) + skip;
        std::int64_t pos = row_start;
        std::int64_t end = pos + n_bytes - 1;
        bool wrapped_here = false;
        if (end > limit)
        {
            // A block that starts beyond L has nothing to put before the wrap.
            if (wrap && !m_wrap_used && block->get_page_end_address() == NOTHING_PLACED && pos <= last)
            {
                // With last 999, pos 900 and 150 bytes, the first 100 bytes fill 900 to 999. The
                // other 50 go to 0 to 49, so pos becomes 0 and end becomes 49.
                const std::int64_t first = last - pos + 1;
                if (source != nullptr)
                    std::memcpy(image + pos, source, std::size_t(first));
                highest_end = std::uint32_t(last);
                source = source != nullptr ? source + first : nullptr;
                pos = 0;
                end = n_bytes - first - 1;
                // The tail must stop before the option register. The lower limit stays in force
                // for the later blocks of this call, which can no longer wrap either.
                limit = option_address - 1;
                m_wrap_used = true;
                m_block_wrapped = true;
                wrapped_here = true;
            }
            else
            {
                result = 1;
                break;
            }
        }
        // Only a block that has just wrapped can fail here, because its tail is now measured
        // against the lower limit. Its first part is already in the image by then, so the caller
        // has to discard the image on result 1.
        if (end > limit)
        {
            result = 1;
            break;
        }
        // A block with no bytes has end one below pos and is not copied. A block without data
        // copies nothing but still gets its range and map row.
        if (source != nullptr && end >= pos)
            std::memcpy(image + pos, source, std::size_t(end - pos + 1));
        std::uint32_t recorded_end = std::uint32_t(end);
        if (write_map)
        {
            const char* wrap_mark = wrapped_here ? "\t(wrapped around)" : "";
            const char* update_mark = block->is_updated() ? "\t(updated)" : "";
            char buf[128];
            const std::uint32_t reserved_end = block->get_page_end_address();
            if (reserved_end == NOTHING_PLACED)
                std::snprintf(buf, sizeof buf, "\t\t0x%.8X\t\t0x%.8X%s%s\n", unsigned(row_start), unsigned(end),
                              wrap_mark, update_mark);
            else
            {
                // When a reserved end exists the row shows it first and puts the end of the real
                // data in parentheses.
                std::snprintf(buf, sizeof buf, "\t\t0x%.8X\t\t0x%.8X (0x%.0X)%s%s\n", unsigned(row_start),
                              reserved_end, unsigned(end), wrap_mark, update_mark);
                recorded_end = reserved_end;
            }
            write_map_row(block->get_name() + buf, true);
        }
        // A split block is recorded with its end below its start, for example 900 to 49.
        // check_data_overlap recognises it by that.
        block->set_address_range(std::uint32_t(row_start), recorded_end);
        // NOTHING_PLACED is the largest 32-bit value, so it needs its own test; a plain comparison
        // would never replace it. After a wrap the value stays at the device's last byte, because
        // the tail's end is lower.
        if (highest_end == NOTHING_PLACED || recorded_end > highest_end)
            highest_end = recorded_end;
    }
    return result;
}

// Compares the recorded start a and size b in bits with the new start and size. Returns 0 when
// they agree and 2 after prompting when they do not.
int PGMIO_BRANNOW_MAPPING::check_update_page(std::uint32_t a, std::uint32_t b, std::uint32_t start, std::uint32_t bits)
{
    if (a == EMPTY_SLOT_START && b == EMPTY_SLOT_SIZE)
        return 0;
    // Sizes are compared in 16-bit units, rounded up. 1000 and 1008 bits both give 63 units and
    // match, while 1009 gives 64 and does not. The sums are 64-bit so that adding 15 cannot
    // overflow.
    if (a == start && (std::uint64_t(b) + 15) >> 4 == (std::uint64_t(bits) + 15) >> 4)
        return 0;
    pgmio_ccf_prompt(msg_OPGMIO_INVALID_ADDR_SPECIFIED(a, start, int((std::uint64_t(b) + 7) >> 3),
                                                      int((std::uint64_t(bits) + 7) >> 3)));
    return 2;
}

// Places a local-update page so that its bitstream sits at the end of the page area. Returns 0 on
// success and 1 when the area cannot hold it. start is in and out: it may be moved, and the caller
// then stores it in the block.
int PGMIO_BRANNOW_MAPPING::place_local_update_page(unsigned page, std::uint32_t needed_bytes, PGMIO_CCF* setup,
                                                   std::uint32_t& start)
{
    const PGMIO_PCF_FILE_INFO* pcf = get_pcf_file_info();
    const PGMIO_BRANNOW_CONSTANTS* constants = pcf->get_brannow_constants(0xFFFF);
    const std::uint64_t last = constants->m_top_address;
    const std::uint64_t option_address = constants->m_option_bits_addr;
    const bool wrap = wrap_switch_on();
    PGMIO_LOGICAL_ADDR_DATA* block = get_block(PGMIO_MAIN_BLOCK, page);
    PGMIO_ASSERT(block != NULL);
    // The end address is read for the setup's current page, not for the page argument, so set_page
    // must already have been called with the same index.
    const std::uint64_t d = setup->get_end_address(setup->get_page());
    const unsigned mode = setup->get_addr_scheme(page);
    // Modes 1 and 2 take the start from the setup. Otherwise the start is moved by flash block and
    // written back, so that the setup and the block agree on it.
    if (mode == 1 || mode == 2)
        start = setup->get_start_address(page);
    else if (setup->is_complete_local_update() || setup->is_apnd_local_update())
    {
        start = pcf->get_next_physical_flash_block(start - 1);
        setup->set_start_address(start, page);
    }
    bool fails = false;
    std::uint64_t q = last;
    // q is the distance to the inclusive end d, so the room is q + 1: start 100 and d 199 give q
    // 99 and 100 bytes. An end that is not above the start means a page running past the device's
    // end, which needs wrapping switched on and an end no higher than the option register's
    // address.
    if (start < d)
        q = d - start;
    else if (wrap && option_address >= d)
        q = last + d - start;
    else
        fails = true;
    if (!fails && q + 1 < needed_bytes)
        fails = true;
    if (!fails)
    {
        const PGMIO_RU_OPTIONS* ru = setup->get_file_options()->get_rmt_upt_options();
        const bool flag = !wrap || has_boot_data() || (ru != nullptr && ru->m_flag2);
        const std::uint64_t top = pcf->get_local_upd_page1_top_addr(flag, start, std::uint32_t(d));
        // top counts bytes, so a multiple of 10 is the multiple of 80 bits named in the message.
        if ((top % 10) != 0)
            PGMIO_INTERNAL_ERROR("(size*8 % 80) == 0");
        // A page area larger than the device cannot be placed (and is not laid out in memory).
        if (top < needed_bytes || top > last + 1)
            fails = true;
        else
        {
            const std::uint64_t free_bytes = top - needed_bytes;
            if (compression_on(setup) && (setup->is_apnd_local_update() || setup->is_complete_local_update()) &&
                (free_bytes * 8) % 80 != 0)
                PGMIO_INTERNAL_ERROR("((size - bitstream_size)*8 % 80) == 0");
            // The page area grows to its top; the bitstream moves to its end.
            std::vector<unsigned char> area(top, 0xFF);
            const std::uint64_t have = (std::uint64_t(block->get_size()) + 7) / 8;
            // The copy is capped at needed_bytes, since top - free_bytes is exactly that.
            if (block->get_data() != nullptr)
                std::memcpy(area.data() + free_bytes, block->get_data(), std::size_t(std::min(have, top - free_bytes)));
            // Read before the counters are cleared below, and capped at the bitstream's own
            // length, because the new data spans the whole area and includes the filler in front.
            const std::uint32_t used = std::min<std::uint32_t>(block->get_n_bits_used(), needed_bytes * 8);
            block->set_offset(0);
            block->set_n_bits_used(0);
            block->set_data(std::uint32_t(top * 8), area.data());
            block->set_n_bits_used(used);
            // Set once the enlarged data is in place. map_blocks turns this bit offset back into
            // the bytes it skips, so the filler in front is not copied into the image.
            block->set_offset(std::uint32_t(free_bytes * 8));
            // The kind is stored in the option register as kind minus one, so this page is written
            // there as 15. The failure path sets the same kind.
            block->set_kind(16);
            return 0;
        }
    }
    block->set_kind(16);
    return 1;
}

// Gives one page its start address and moves m_reserved to the next free address, so the result
// depends on the order in which pages are assigned. Returns 0, 1 when the page does not fit its
// range, or 2 when an appended image disagrees with the recorded page.
int PGMIO_BRANNOW_MAPPING::assign_page_addresses(PGMIO_CCF* setup, unsigned page_index)
{
    const bool wrap = wrap_switch_on();
    const PGMIO_BRANNOW_CONSTANTS* brannow = get_pcf_file_info()->get_brannow_constants(0xFFFF);
    if (brannow == nullptr)
        PGMIO_INTERNAL_ERROR("brannow != NULL");
    const std::uint64_t last = brannow->m_top_address;
    const unsigned n_pages = setup->get_n_pages();
    // The boot page is page 0 in the tcpf flow and the last page otherwise, for example page 2 of
    // 3. The inner test keeps n_pages - 1 from wrapping when there are no pages.
    const unsigned boot_page = setup->is_tcpf_flow() ? 0 : (n_pages > 0 ? n_pages - 1 : 0);
    std::uint32_t start = m_reserved;
    // The boot page begins right behind the option register; other pages continue from m_reserved
    // unless the setup gives an address.
    if (page_index == boot_page)
        start = brannow->m_option_bits_addr + option_register_bytes();

    PGMIO_LOGICAL_ADDR_DATA* block = get_block(PGMIO_MAIN_BLOCK, page_index);
    PGMIO_ASSERT(block != NULL);
    // Must precede place_local_update_page, which reads the end address of the setup's current
    // page.
    setup->set_page(page_index);
    const unsigned mode = setup->get_addr_scheme(page_index);
    int result = 0;
    // Flags equal to 2 mean that the page belongs to slot 1 and to no other slot.
    if ((setup->is_complete_local_update() || setup->is_apnd_local_update()) && setup->get_page_flags(page_index) == 2)
        result = place_local_update_page(page_index, std::uint32_t((std::uint64_t(block->get_size()) + 7) / 8), setup,
                                         start);
    else if (mode == 1 || mode == 2)
        start = setup->get_start_address(page_index);

    block->set_page_start_address(start);
    block->set_auto_placed(false);
    std::uint64_t reserved = std::uint64_t(start) + (std::uint64_t(block->get_size()) + 7) / 8;
    if (result == 0 && mode == 1)
    {
        const std::uint64_t d = setup->get_end_address(page_index);
        // With an end given by the setup, the next page follows that end even if this block is
        // shorter. The test for last above 0 keeps the remainder from dividing by zero.
        if (d >= reserved || (wrap && !m_wrap_used && last > 0 && d >= reserved % last))
            reserved = d + 1;
        else
            result = 1;
    }
    // Rounded up to an even address, for example 0x10101 to 0x10102, because the page table stores
    // start addresses divided by two.
    reserved = (reserved + 1) & ~std::uint64_t(1);
    m_reserved = std::uint32_t(std::min<std::uint64_t>(reserved, 0xFFFFFFFFu));
    if (result != 0)
        return result;

    // Only appended images have earlier pages to agree with; for the others placement ends here.
    if (!is_application_image(setup))
        return 0;
    const std::vector<PGM_CHAIN_ELEMENT*> chain = setup->get_device_chain(0, 0);
    if (chain.empty() || chain.front() == nullptr || chain.front()->get_device() == nullptr ||
        chain.front()->get_device()->get_family_type() != DEV_FAMILY_BRANNOW)
        PGMIO_INTERNAL_ERROR("(*iter)->get_device()->get_family_type() == DEV_FAMILY_BRANNOW");
    PGMIO_FLASH_MAPPING recorded;
    unsigned char page_mask = 0;
    unsigned long page1_start = 0;
    const ZUR_UROICE* eprom = ZUR_UROICE_INDEX::lookup_device(setup->get_file_options()->get_configuration_eprom());
    // Fills recorded with the page layout found in the first chain element's bitfield. If that
    // cannot be read, or lacks this page, the result is 2 and the page is not accepted.
    if (!PGMIO_CCF::get_ru_info(chain.front()->get_bitfield(), eprom, setup->get_file_options(), page_mask,
                                is_remote_update_image(setup), &recorded, &page1_start, ""))
        return 2;
    const PGMIO_LOGICAL_ADDR_DATA* old_page = recorded.get_block(PGMIO_MAIN_BLOCK, page_index);
    if (old_page == nullptr)
        return 2;
    std::uint32_t bits = block->get_size();
    // The last 16 bits of an updated block are left out of the comparison when the switch is on.
    // The size test stops the unsigned subtraction from wrapping for tiny blocks.
    if (cfg_is_on("PGMIO_ZPD_EXCLUDE_16_BIT_POSTAMBLE", true) && block->is_updated() && bits >= 16)
        bits -= 16;
    return check_update_page(old_page->get_page_start_address(), old_page->get_size(), start, bits);
}

// Looks for overlaps among main pages, hex blocks and, on request, the option register. Boot
// blocks are not in the list. Returns 0, or 7 after prompting with the two names and ranges. It
// needs the ranges set by the mapping step, so it must run after all blocks are placed.
int PGMIO_BRANNOW_MAPPING::check_data_overlap(bool include_option_register)
{
    const PGMIO_BRANNOW_CONSTANTS* constants = get_pcf_file_info()->get_brannow_constants(0xFFFF);
    // A copy of the pointer list, so sorting does not disturb the order of the block lists.
    std::vector<PGMIO_LOGICAL_ADDR_DATA*> placed(m_block_lists[PGMIO_MAIN_BLOCK]);
    placed.insert(placed.end(), m_block_lists[PGMIO_HEX_BLOCK].begin(), m_block_lists[PGMIO_HEX_BLOCK].end());
    if (include_option_register && m_option_data != nullptr)
    {
        const std::uint32_t start = constants->m_option_bits_addr;
        m_option_data->set_address_range(start, start + option_register_bytes() - 1);
        placed.push_back(m_option_data);
    }
    std::stable_sort(placed.begin(), placed.end(),
                     [](const PGMIO_LOGICAL_ADDR_DATA* a, const PGMIO_LOGICAL_ADDR_DATA* b)
                     { return a->get_start_address() < b->get_start_address(); });
    const PGMIO_LOGICAL_ADDR_DATA* first = nullptr;
    const PGMIO_LOGICAL_ADDR_DATA* second = nullptr;
    // Every later block is tried, not just the neighbour, since a long block can reach past
    // several short ones. A split block has its end below its start and cannot match as placed[i],
    // so it is handled separately below.
    for (std::size_t i = 0; i < placed.size() && first == nullptr; ++i)
        for (std::size_t j = i + 1; j < placed.size(); ++j)
            if (placed[j]->get_start_address() < placed[i]->get_end_address())
            {
                first = placed[j];
                second = placed[i];
                break;
            }
    // Only a block that was really split at the device's end can reach the blocks at its start.
    if (first == nullptr && m_block_wrapped && placed.size() > 1)
    {
        const PGMIO_LOGICAL_ADDR_DATA* k = placed.back();
        if (k->get_end_address() <= k->get_start_address())
        {
            // With the split block at 900 to 49, a first block starting at 20 lies under the tail
            // and is reported.
            if (placed.front()->get_start_address() < k->get_end_address())
            {
                first = placed.front();
                second = k;
            }
        }
        else
        {
            // The block with the highest start is not the split one although a split took place.
            // This is reported as an overlap of the last two, since a block starting after a split
            // one lies in the stretch that one fills up to the device's end.
            first = placed[placed.size() - 2];
            second = k;
        }
    }
    if (first == nullptr)
        return 0;
    pgmio_ccf_prompt(msg_OPGMIO_DATA_OVERLAP(first->get_name(),
                                             brannow_mapping_format_range(first->get_start_address(), first->get_end_address()),
                                             second->get_name(),
                                             brannow_mapping_format_range(second->get_start_address(), second->get_end_address())));
    return 7;
}

// Writes each main page's start, length and kind into the slots its flags select, then the update
// flags. The option data must already exist, and page addresses must be final. Returns false, with
// a message posted, when the option records do not fit the register.
bool PGMIO_BRANNOW_MAPPING::write_page_option_entries(PGMIO_CCF* setup)
{
    PGMIO_LOGICAL_ADDR_DATA* option_data = get_option_data();
    if (option_data == nullptr)
        PGMIO_INTERNAL_ERROR("option_data != NULL");
    const PGMIO_PCF_FILE_INFO* pcf = get_pcf_file_info();
    const std::uint64_t register_bits = option_data->get_size();
    const PGMIO_PCF_OPTIONS* update = find_option(pcf, UPDATE_FLAGS_OPTION);
    const PGMIO_PCF_OPTIONS* enable = find_option(pcf, SLOT_ENABLE_OPTION);
    const PGMIO_PCF_OPTIONS* code = find_option(pcf, SLOT_CODE_OPTION);
    const PGMIO_PCF_OPTIONS* table = find_option(pcf, PAGE_TABLE_OPTION);
    // Every field the page table writes must lie inside the register.
    const auto inside = [register_bits](const PGMIO_PCF_OPTIONS* o, std::uint64_t extra)
    { return o != nullptr && o->m_addr >= 0 && std::uint64_t(o->m_addr) + extra <= register_bits; };
    const bool local_full = setup->is_base_local_update() || setup->is_complete_local_update();
    // The record's size covers all eight slots, so one slot gets an eighth of it. The table works
    // the same way: a size of 384 puts entries 48 bits apart.
    const unsigned code_bits = code != nullptr ? code->m_size / 8u : 0;
    const unsigned entry_bits = table != nullptr ? table->m_size : 0;
    // The last table entry begins seven strides in and takes 48 bits, 23 for the start and 25 for
    // the length. Codes wider than 32 bits are refused because the value written is a 32-bit one.
    if (!inside(update, 3) || !inside(enable, N_SLOTS) || !inside(code, std::uint64_t(N_SLOTS) * code_bits) ||
        !inside(table, std::uint64_t(N_SLOTS - 1) * (entry_bits / 8) + 48) || code_bits > 32)
    {
        post_unsupported(setup);
        return false;
    }
    const bool compressed = compression_on(setup);
    const unsigned unit = (cfg_is_on("PGMIO_ZPD_USE_NIBBLE_ALIGNMENT", false) || compressed) ? 4 : 16;
    const bool exclude_postamble = cfg_is_on("PGMIO_ZPD_EXCLUDE_16_BIT_POSTAMBLE", true) && !compressed;
    const std::uint32_t t = std::uint32_t(table->m_addr);
    const std::uint32_t s = std::uint32_t(enable->m_addr);
    const std::uint32_t c = std::uint32_t(code->m_addr);
    for (unsigned p = 0; p < get_n_pages(PGMIO_MAIN_BLOCK); ++p)
    {
        const PGMIO_LOGICAL_ADDR_DATA* page = get_block(PGMIO_MAIN_BLOCK, p);
        std::uint64_t bits = page->get_size();
        // Page 0 of an appended image keeps its full length; the other pages lose the last 16 bits
        // when the switch is on and compression is off.
        if (exclude_postamble && !(p == 0 && is_application_image(setup)) && bits >= 16)
            bits -= 16;
        // The length is in 4-bit units after rounding up to unit. 1001 bits give 63 * 4 = 252 with
        // a unit of 16, and 251 with a unit of 4.
        const std::uint32_t length = std::uint32_t(((bits + unit - 1) / unit) * (unit / 4));
        const std::uint32_t flags = setup->get_page_flags(p);
        for (unsigned i = 0; i < N_SLOTS; ++i)
        {
            // Each set bit selects a slot, so a page with flags 5 is entered in slots 0 and 2 with
            // the same values. Bits above the eighth are ignored.
            if (((flags >> i) & 1u) == 0)
                continue;
            const std::uint32_t entry = t + i * (entry_bits / 8);
            // Stored in 2-byte units, so 0x20080 becomes 0x10040.
            option_data->write_bits(entry, 23, page->get_page_start_address() / 2);
            option_data->write_bits(entry + 23, 25, length);
            // A slot in use is marked by a zero bit.
            option_data->write_bits(s + i, 1, 0);
            // The index is fixed at 1 here: base and complete local-update images clear slot 1's
            // bit whichever slot the page itself uses.
            if (local_full)
                option_data->write_bits(s + 1, 1, 0);
            option_data->write_bits(c + i * code_bits, code_bits, std::uint32_t(page->get_kind()) - 1);
        }
    }
    if (is_remote_update_image(setup) || is_local_update_image(setup))
        write_update_option_flags(setup, std::uint32_t(update->m_addr));
    return true;
}

// Clears up to three neighbouring bits starting at u, and leaves a bit as it was when its
// condition does not hold. The caller has already checked that all three lie inside the register.
void PGMIO_BRANNOW_MAPPING::write_update_option_flags(PGMIO_CCF* setup, std::uint32_t u)
{
    PGMIO_LOGICAL_ADDR_DATA* option_data = get_option_data();
    if (option_data == nullptr)
        PGMIO_INTERNAL_ERROR("option_data != NULL");
    const unsigned scheme = static_cast<unsigned>(setup->get_file_options()->get_mode());
    if (scheme == SCHEME_FAST_PASSIVE_PARALLEL || scheme == SCHEME_PASSIVE_PARALLEL_X8)
        option_data->write_bits(u, 1, 0);
    if (setup->use_chksum_as_usercode())
        option_data->write_bits(u + 1, 1, 0);
    if (has_boot_data())
        option_data->write_bits(u + 2, 1, 0);
}

// Builds the whole device image: blocks in rank order, then the option register, the overlap check
// and the optional checksum. On success the image is appended to pof_bitfields and true is
// returned. On failure it is freed and the list is unchanged; cant_fit is set only when room ran
// out.
bool PGMIO_BRANNOW_MAPPING::create_flash_image(std::vector<PGMIO_BITFIELD*>& pof_bitfields, PGMIO_CCF* setup,
                                               bool* cant_fit, std::uint32_t*, bool, std::uint32_t*, std::uint32_t*)
{
    if (cant_fit != nullptr)
        *cant_fit = false;
    const PGMIO_PCF_FILE_INFO* pcf = get_pcf_file_info();
    const std::uint64_t eprom_bit_count = pcf->get_device_bit_count();
    if ((eprom_bit_count % 8) != 0)
        PGMIO_INTERNAL_ERROR("(eprom_bit_count % 8) == 0");
    const std::uint64_t device_bytes = eprom_bit_count / 8;
    const PGMIO_BRANNOW_CONSTANTS* constants = pcf->get_brannow_constants(0xFFFF);
    if (constants == nullptr)
        PGMIO_INTERNAL_ERROR("this->get_pcf()->get_brannow_constants() != NULL");
    const std::uint32_t option_address = constants->m_option_bits_addr;
    const std::uint32_t register_bytes = option_register_bytes();
    std::string area = "Bottom Boot";
    // The device's last byte and its option register must lie inside its image.
    if (device_bytes == 0 || constants->m_top_address >= device_bytes ||
        std::uint64_t(option_address) + register_bytes > device_bytes)
    {
        post_unsupported(setup);
        return false;
    }
    // A map file that cannot be opened does not return at once; result 7 makes the placement steps
    // below skip their work.
    int result = open_map_file(setup, false) ? 0 : 7;

    auto image = std::make_unique<PGMIO_BITFIELD>("Programmer", static_cast<unsigned long>(eprom_bit_count), true);
    unsigned char* data = image->get_base_address();
    if (is_remote_update_image(setup))
        image->set_remote_update(true);
    if (setup->is_apnd_local_update() || setup->is_base_local_update() || setup->is_complete_local_update())
        image->set_local_update(true);
    // Must come before the rankings are read for the loop below.
    if (is_application_image(setup))
        setup->reverse_rankings();

    std::uint32_t last_end = NOTHING_PLACED;
    unsigned hex_counter = 0;
    // Holds the wrap state left by the main pages, so that the temporary settings for boot and hex
    // blocks do not leak into the next page.
    bool saved_wrap = m_wrap_used;
    const bool write_map = setup->get_mem_map_file();
    const std::uint32_t last = std::uint32_t(device_bytes - 1);
    const bool update_image = is_application_image(setup);
    // Appended images get their bottom boot blocks before the ranked items and their top boot
    // blocks after them.
    if (result == 0 && update_image)
        result = map_blocks(get_block_list(PGMIO_BOTTOM_BOOT), last_end, data, write_map, 1, nullptr);

    std::list<PGMIO_CCF::CCF_RANK>* ranks = setup->get_rankings();
    if (ranks->empty())
        PGMIO_INTERNAL_ERROR("ranks->size() > 0");
    for (const PGMIO_CCF::CCF_RANK& rank : *ranks)
    {
        if (result != 0)
            break;
        // first selects the kind: 0 top boot, 2 main page, 3 bottom boot, 4 hex block. second is
        // the page or hex index. Other kinds are skipped.
        switch (rank.first)
        {
        case 0:
            result = map_block_list(PGMIO_TOP_BOOT, last_end + 1, last, setup, last_end, data, write_map, 0, 0,
                                    nullptr);
            break;
        case 2:
        {
            const unsigned scheme = static_cast<unsigned>(setup->get_file_options()->get_mode());
            if (scheme == SCHEME_ACTIVE_PARALLEL)
            {
                // The setup's scheme is checked before a conversion; one that slipped through
                // is refused as a device this mapping cannot serve.
                post_unsupported(setup);
                result = 3;
                break;
            }
            // Every scheme reaching this point other than the two active serial ones needs the
            // option register. The flag is tested after the loop, so the register is written only
            // once main pages have been seen.
            if (scheme != SCHEME_ACTIVE_SERIAL && scheme != SCHEME_ACTIVE_SERIAL_X4)
                setup->set_is_option_reg_used(true);
            m_wrap_used = saved_wrap;
            area = "Main block";
            PGMIO_ASSERT(rank.second < get_n_pages(PGMIO_MAIN_BLOCK));
            result = map_single_block(PGMIO_MAIN_BLOCK, last, setup, last_end, data, write_map, rank.second, nullptr);
            saved_wrap = m_wrap_used;
            break;
        }
        case 3:
            result = map_block_list(PGMIO_BOTTOM_BOOT, last_end + 1, last, setup, last_end, data, write_map, 0, 0,
                                    nullptr);
            if (result == 0 && last_end != NOTHING_PLACED)
                m_wrap_used = true;
            break;
        case 4:
            // Hex blocks may not wrap, so wrapping is shown as already used during the call and
            // the saved state is put back afterwards.
            m_wrap_used = true;
            result = map_block_list(PGMIO_HEX_BLOCK, last_end + 1, last, setup, last_end, data, write_map,
                                    int(rank.second), int(hex_counter), nullptr);
            ++hex_counter;
            m_wrap_used = saved_wrap;
            break;
        default: break;
        }
    }
    if (result == 0 && update_image)
        result = map_blocks(get_block_list(PGMIO_TOP_BOOT), last_end, data, write_map, 1, nullptr);

    if (setup->is_option_reg_used() && m_map_file != nullptr)
    {
        char row[64];
        std::snprintf(row, sizeof row, "OPTION BITS\t0x%.8X\t\t0x%.8X\n", option_address,
                      unsigned(option_address + register_bytes - 1));
        append_map_file_text(row);
    }
    if (result == 0)
    {
        if (setup->is_option_reg_used())
        {
            const PGMIO_OPTION code = setup->get_file_options()->get_option_value(USER_CODE_OPTION);
            std::uint32_t user_code = 0;
            // As with compression, the id is checked first; an option without bits leaves the user
            // code at 0 and the image's own code untouched.
            if (code.get_option() == USER_CODE_OPTION && code.n_bits() > 0)
            {
                user_code = std::uint32_t(static_cast<unsigned long>(code));
                image->set_jtag_user_code(user_code);
            }
            const std::vector<PGMIO_PCF_OPTIONS*>* records = pcf->get_options_list();
            if (register_bytes == 0 || records == nullptr || records->empty())
            {
                // Without a register there is nowhere to put the page table.
                post_unsupported(setup);
                result = 3;
            }
            else if (build_option_bits(setup, true, user_code, option_address) == 0 ||
                     !write_page_option_entries(setup))
                result = 3;
            else
                std::memcpy(data + option_address, get_option_data()->get_data(), register_bytes);
        }
        if (result == 0)
            result = check_data_overlap(setup->is_option_reg_used());
    }
    if (result != 0)
    {
        // Only result 1 means lack of room. Codes 3 and 7 stand for other failures and leave
        // cant_fit false.
        if (result == 1)
        {
            if (cant_fit != nullptr)
                *cant_fit = true;
            pgmio_flash_mapping_report_cant_fit(setup, area);
        }
        return false;
    }
    // Done last, when the blocks and the option register are both in the image.
    if (setup->get_file_options()->get_use_eprom_auto_usercode())
        write_usercode_checksum(image.get());
    // Ownership passes to the list here; until this point any return frees the image.
    pof_bitfields.push_back(image.release());
    return true;
}
