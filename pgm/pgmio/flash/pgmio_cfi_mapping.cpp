// Parallel flash mapping: page addresses in sectors and loader blocks, the NAND reserved block,
// the loader's option bits, the secondary image with the result mapping and the dual-flash
// halves.
#include "pgmio_cfi_mapping.h"

#include "cfg.h"
#include "fio.h"
#include "msg.h"
#include "pgmio_bitfield.h"
#include "pgmio_ccf.h"
#include "pgmio_ccf_precheck_internal.h"
#include "pgmio_flash_mapping_internal.h"
#include "pgmio_msg.h"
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
// Builds the image for one parallel flash device. create_flash_image sizes the image from the
// device's bit count, then runs the CFI_IMAGE steps in a fixed order: map_ranks places the ranked
// blocks and rejects overlaps, describe_blocks writes the option bits and reserved-block marker
// and attaches the result mapping, and split_dual_halves deals the finished bytes to two smaller
// images. Page placement carries state from page to page in the mapping object: the last end
// address, the previous address mode and the temporary address tables. An int result of 0 means
// success, and 1 is reported as cant_fit.
constexpr std::uint32_t CFI_MAPPING_NOTHING = 0xFFFFFFFFu;
constexpr std::uint32_t DEFAULT_SECTOR = 0x20000;
// The reserved-block entry fills bytes 120 to 127 with two 32-bit addresses, right before the
// version byte at 128; page entries grow up from byte 0 and must stop here.
constexpr std::uint32_t NAND_TABLE_OFFSET = 120;
constexpr std::uint32_t VERSION_OFFSET = 128;
constexpr char NAND_MARKER[] = "DOVPGMNAND";
constexpr std::uint32_t NAND_MARKER_BYTES = sizeof NAND_MARKER - 1;
constexpr std::uint64_t ADDRESS_LIMIT = std::uint64_t(1) << 32;

std::string cfi_mapping_format_range(std::uint64_t start, std::uint64_t end)
{
    char buf[48];
    std::snprintf(buf, sizeof buf, "0x%08X - 0x%08X", unsigned(start), unsigned(end));
    return buf;
}

bool contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// A multiple of the unit stays as it is: with unit 0x2000, 0x2001 becomes 0x4000 and 0x4000 is
// unchanged.
std::uint64_t round_up(std::uint64_t value, std::uint64_t unit) { return (value + unit - 1) / unit * unit; }

// Schemes whose FPGA reads the flash itself: the loader's option bits are not used.
bool fpga_reads_flash(PGMIO_CCF* setup)
{
    const unsigned scheme = static_cast<unsigned>(setup->get_passive_prog_mode());
    return scheme == 7 || scheme == 13 || scheme == 8;
}

bool active_parallel(PGMIO_CCF* setup) { return static_cast<unsigned>(setup->get_passive_prog_mode()) == 8; }

// Bytes per option entry of a POF version.
std::uint32_t entry_bytes(std::uint16_t version) { return version < 2 ? 2 : 4; }

void put_le(unsigned char* at, std::uint32_t value, unsigned n)
{
    for (unsigned i = 0; i < n; ++i)
        at[i] = static_cast<unsigned char>(value >> (8 * i));
}

std::uint16_t pof_version(PGMIO_CCF* setup)
{
    const int value = cfg_get_int_value("pfl_generate_pofs_for_version", setup->get_pfl_cfi_pof_version());
    return value < 0 || value > 0xFFFF ? setup->get_pfl_cfi_pof_version() : std::uint16_t(value);
}
}  // namespace

PGMIO_CFI_MAPPING::PGMIO_CFI_MAPPING(const PGMIO_PCF_FILE_INFO* pcf)
    : PGMIO_FLASH_MAPPING(pcf), m_last_end_address(CFI_MAPPING_NOTHING), m_prev_page_addr_mode(0)
{
}

// The base frees the page address arrays.
PGMIO_CFI_MAPPING::~PGMIO_CFI_MAPPING() = default;

std::uint32_t PGMIO_CFI_MAPPING::sector_size()
{
    const std::string text = cfg_get_value("PGMIO_FLASH_SECTOR_SIZE", "");
    unsigned value = 0;
    char rest = 0;
    // The %c catches leftover text: a bare number converts one item, while 0x20000K converts two
    // and is refused. The decimal form refuses hex text too, as 0x20000 reads as 0 followed by x.
    if (std::sscanf(text.c_str(), "0x%X%c", &value, &rest) != 1 && std::sscanf(text.c_str(), "%u%c", &value, &rest) != 1)
        value = 0;
    // For 0x30000, value & (value - 1) is 0x20000, so it is not a power of two and the default
    // applies.
    if (value == 0 || (value & (value - 1)) != 0)
        return DEFAULT_SECTOR;
    return value;
}

// Turns a page's byte range into 16-bit option fields, each twice an 8 KB block number: the start
// rounded down and, for an even end, the end rounded up. Start 0x20000 with 0x5000 bytes gives
// 0x20 and, for the end 0x25000 taken up to 0x26000, 0x26. The result is false when a field does
// not fit 16 bits. The fields are written even then, cut short, so assign_cfi_page_address tests
// the result before it accepts a page.
bool PGMIO_CFI_MAPPING::option_fields(std::uint32_t start, std::uint32_t n_bytes, std::uint16_t& start_field,
                                      std::uint16_t& end_field)
{
    const std::uint64_t first = (std::uint64_t(start) >> 12) & ~std::uint64_t(1);
    const std::uint64_t last = ((((std::uint64_t(start) + n_bytes) >> 1) + 0xFFF) >> 11) & ~std::uint64_t(1);
    start_field = std::uint16_t(first);
    end_field = std::uint16_t(last);
    return first <= 0xFFFF && last <= 0xFFFF;
}

// A page_index of -1 places the pages in index order and stops at the first nonzero result;
// another index places that one page. The address tables must exist: map_ranks creates them and
// frees them at its end.
int PGMIO_CFI_MAPPING::assign_page_addresses(PGMIO_CCF* setup, unsigned page_index)
{
    if (m_start_address == nullptr)
        PGMIO_INTERNAL_ERROR("m_start_address != NULL");
    if (m_end_address == nullptr)
        PGMIO_INTERNAL_ERROR("m_end_address != NULL");
    const std::uint32_t sector = sector_size();
    const unsigned n_pages = unsigned(m_assigned.size());
    const bool all = page_index == unsigned(-1);
    for (unsigned i = all ? 0 : page_index; i < n_pages; ++i)
    {
        const int result = assign_cfi_page_address(setup, i, sector);
        if (result != 0 || !all)
            return result;
    }
    PGMIO_ASSERT(all || page_index < n_pages);
    return 0;
}

// Chooses a start c and an inclusive end e for page i, moves an automatic page past the reserved
// block, checks the range and records it. The choice depends on what earlier calls left behind, so
// the order of calls changes the addresses. The result is 1 when the range does not work out, 4
// for a clash with the reserved block and 5 for an address the option bits cannot hold.
int PGMIO_CFI_MAPPING::assign_cfi_page_address(PGMIO_CCF* setup, unsigned i, std::uint32_t sector)
{
    PGMIO_LOGICAL_ADDR_DATA* page = get_block(PGMIO_MAIN_BLOCK, i);
    PGMIO_ASSERT(page != NULL);
    // While the loader reads the option bits, pages start on its 8 KB blocks.
    const bool loader_table = setup->is_option_reg_used();
    const std::uint64_t unit = loader_table ? LOADER_BLOCK : 1;

    const unsigned n_pages = unsigned(m_assigned.size());
    // The boot page is the first page in the tcpf flow and otherwise the last.
    const unsigned boot_page = setup->is_tcpf_flow() ? 0 : n_pages - 1;
    std::uint64_t c = 0;
    // An active parallel boot page begins from 0x20000. Other pages go on at the first sector
    // boundary after the last end: with 0x20000 sectors, an end of 0x2FFFF gives 0x4FFFF / 0x20000
    // = 2 and so 0x40000.
    if (i == boot_page && active_parallel(setup))
        c = 0x20000;
    else
        c = m_last_end_address == CFI_MAPPING_NOTHING ? 0 : (std::uint64_t(m_last_end_address) + sector) / sector * sector;
    c = round_up(c, unit);

    // The page size counts bits and the flash is filled in 16-bit words, so 33 bits take 3 words
    // and p is 6 bytes.
    const std::uint64_t p = (std::uint64_t(page->get_size()) + 15) / 16 * 2;
    const unsigned mode = static_cast<unsigned>(setup->get_addr_scheme(i));
    // Mode 1 takes both start and end from the setup, mode 2 the start alone; otherwise both are
    // computed.
    if (mode == 1 || mode == 2)
        c = setup->get_start_address(i);
    else if (m_prev_page_addr_mode == 2)
        c = round_up(c, sector);
    else if (m_prev_page_addr_mode == 1 && i > 0)
    {
        // The end is inclusive, so an odd one moves up by 1 and an even one by 2 to reach the next
        // even address: 0x5FFF and 0x5FFE both give 0x6000, before rounding to the unit.
        const std::uint64_t previous_end = setup->get_end_address(i - 1);
        c = round_up(previous_end + ((previous_end & 1) != 0 ? 1 : 2), unit);
    }
    // For an empty page the computed end falls below c, or wraps when c is 0, and the range check
    // further down refuses it.
    std::uint64_t e = mode == 1 ? std::uint64_t(setup->get_end_address(i)) : c + p - 1;

    if (setup->get_is_nrb_reg_used())
    {
        const std::uint64_t n = setup->get_nrb_addr();
        const std::uint64_t nz = n + setup->get_nrb_size();
        const bool collide = (c >= n && c < nz) || (e >= n && e < nz) || (n >= c && n < e) || (nz >= c && nz < e);
        if (collide && (mode == 1 || mode == 2))
        {
            pgmio_ccf_prompt(msg_OPGMIO_BAD_NRB_ADDRESS(cfi_mapping_format_range(n, nz), setup->get_page_user_name(i), cfi_mapping_format_range(c, e),
                                            "SRAM Object File"));
            return 4;
        }
        if (collide)
        {
            // The end shifts by the same distance, which keeps the page's length. With an 8 KB
            // unit and a reserved block of 0x20000 bytes at 0x20000, a page at 0x20000 moves to
            // 0x40000. A start fixed by the setup is reported above instead of being moved.
            const std::uint64_t moved = round_up(nz, unit);
            e += moved - c;
            c = moved;
        }
    }

    m_prev_page_addr_mode = mode;
    // The last term matters for mode 1, where the setup's range may be shorter than the p bytes
    // the page needs.
    if (c >= ADDRESS_LIMIT || e >= ADDRESS_LIMIT || e < c || e - c + 1 < p)
        return 1;
    if (loader_table)
    {
        std::uint16_t first = 0;
        std::uint16_t last = 0;
        // Automatic starts are already rounded to the unit, so this can fail just for a start
        // given by the setup.
        if (c % LOADER_BLOCK != 0)
        {
            pgmio_ccf_prompt(msg_OPGMIO_INVALID_BLOCK_ADDR(unsigned(c), *setup->get_device()));
            return 5;
        }
        if (!option_fields(std::uint32_t(c), std::uint32_t((std::uint64_t(page->get_size()) + 7) / 8), first, last))
        {
            pgmio_ccf_prompt(msg_OPGMIO_BAD_ADDR_SPECIFIED());
            return 5;
        }
    }
    m_start_address[i] = std::uint32_t(c);
    m_end_address[i] = std::uint32_t(e);
    m_assigned[i] = true;
    page->set_page_start_address(std::uint32_t(c));
    if (mode == 0)
        page->set_auto_placed(false);
    return 0;
}

// Compares inclusive ranges in pairs, with the option bits as an extra entry at index n, so the
// tables need one slot more than there are pages. Pages without an address are passed over, and
// the first overlap is reported and returns 7.
int PGMIO_CFI_MAPPING::check_page_overlap(PGMIO_CCF* setup)
{
    const unsigned n = unsigned(m_assigned.size());
    const std::uint32_t option = setup->get_option_start_address();
    m_start_address[n] = option;
    m_end_address[n] = option + (OPTION_BYTES - 1);
    const unsigned last = setup->is_option_reg_used() ? n : n - 1;
    for (unsigned j = 0; j < n; ++j)
    {
        if (!m_assigned[j])
            continue;
        for (unsigned i = j + 1; i <= last; ++i)
        {
            if (i < n && !m_assigned[i])
                continue;
            if (m_end_address[i] < m_start_address[j] || m_end_address[j] < m_start_address[i])
                continue;
            const std::string page_range = cfi_mapping_format_range(m_start_address[j], m_end_address[j]);
            if (i == n)
                pgmio_ccf_prompt(msg_OPGMIO_BAD_OPTION_ADDRESS(cfi_mapping_format_range(m_start_address[n], m_end_address[n]),
                                                   setup->get_page_user_name(j), page_range, "SRAM Object File"));
            else
                pgmio_ccf_prompt(msg_OPGMIO_DATA_OVERLAP(setup->get_page_user_name(i),
                                             cfi_mapping_format_range(m_start_address[i], m_end_address[i]),
                                             setup->get_page_user_name(j), page_range));
            return 7;
        }
    }
    return 0;
}

// Runs before a block is placed, because describe_blocks later writes entries and the marker at
// offsets taken straight from the setup. With 4-byte entries, page table number 29 ends at (29 +
// 1) * 4 = 120 and passes, while 30 ends at 124 and is refused; 2-byte entries allow numbers up to
// 59.
int PGMIO_CFI_MAPPING::check_option_layout(PGMIO_CCF* setup, std::uint32_t flash_bytes, std::uint16_t version)
{
    // Each page's entry must end before the NAND reserved-block entry at byte 120.
    for (const PGMIO_CCF::CCF_RANK& rank : *setup->get_rankings())
        if (rank.first == 2 &&
            (std::uint64_t(setup->get_page_table(rank.second)) + 1) * entry_bytes(version) > NAND_TABLE_OFFSET)
        {
            pgmio_ccf_prompt(msg_OPGMIO_ILLEGAL_OPTION_ADDRESS());
            return 5;
        }
    if (setup->get_is_nrb_reg_used())
    {
        const std::uint64_t size = setup->get_nrb_size();
        // The marker is copied in full even into a smaller reserved block, so the block counts as
        // at least ten bytes. Size 0 is refused because start + size - 1 would then lie before the
        // start.
        const std::uint64_t end = std::uint64_t(setup->get_nrb_addr()) + std::max<std::uint64_t>(size, NAND_MARKER_BYTES);
        if (size == 0 || end > flash_bytes)
        {
            pgmio_ccf_prompt(msg_OPGMIO_BAD_ADDR_SPECIFIED());
            return 5;
        }
    }
    return 0;
}

// Gives target new block objects with the same size, start and name, so the result mapping does
// not share blocks with this one. For HEX blocks index picks one list; -1 and the other kinds take
// what list_of returns.
int PGMIO_CFI_MAPPING::copy_block_addresses(int kind, PGMIO_FLASH_MAPPING* target, PGMIO_CCF* setup, int index)
{
    const BLOCK_LIST* list = (kind == PGMIO_HEX_BLOCK && index != -1) ? &get_block_list(kind, index) : list_of(kind);
    if (list == nullptr)
        PGMIO_INTERNAL_ERROR("list != NULL");
    const std::uint64_t option = setup->get_option_start_address();
    int result = 0;
    for (const PGMIO_LOGICAL_ADDR_DATA* block : *list)
    {
        auto* copy = new PGMIO_LOGICAL_ADDR_DATA();
        copy->set_descriptor_size(block->get_size());
        copy->set_page_start_address(block->get_page_start_address());
        copy->set_name(block->get_name());
        target->add_block(kind, copy);
        // Sizes are in bits; below 8 bits, size / 8 - 1 would wrap, so such a block is copied but
        // not compared.
        if (!setup->is_option_reg_used() || block->get_size() < 8)
            continue;
        const std::uint64_t start = block->get_page_start_address();
        const std::uint64_t end = start + block->get_size() / 8 - 1;
        const auto inside = [&](std::uint64_t a) { return a >= start && a <= end; };
        // The first clash is reported and kept as the result; later blocks are still copied,
        // without another message.
        if (result == 0 && (inside(option) || inside(option + OPTION_BYTES - 1)))
        {
            pgmio_ccf_prompt(msg_OPGMIO_BAD_OPTION_ADDRESS(cfi_mapping_format_range(option, option + OPTION_BYTES - 1), block->get_name(),
                                               cfi_mapping_format_range(start, end), "Ulvek HEX File"));
            result = 7;
        }
    }
    return result;
}

// Adds a copy of the page to target and writes its entry at page table number times entry width.
// In version 2, number 3 goes to byte 12: a page from 0x20000 with 0x5000 bytes stores 20 00 and
// then 26 00. Versions below 2 hold the start field alone.
void PGMIO_CFI_MAPPING::add_page_option_entry(PGMIO_CCF* setup, unsigned page, std::uint16_t version,
                                              PGMIO_FLASH_MAPPING* target, unsigned char* option)
{
    const PGMIO_LOGICAL_ADDR_DATA* block = get_block(PGMIO_MAIN_BLOCK, page);
    PGMIO_ASSERT(block != NULL);
    auto* copy = new PGMIO_LOGICAL_ADDR_DATA();
    copy->set_descriptor_size(block->get_size());
    copy->set_page_start_address(block->get_page_start_address());
    copy->set_name(block->get_name());
    target->add_block(PGMIO_MAIN_BLOCK, copy);

    // The layout check refused every value whose entry would reach byte 120.
    const std::uint32_t width = entry_bytes(version);
    const std::uint64_t at = std::uint64_t(setup->get_page_table(page)) * width;
    PGMIO_ASSERT(at + width <= NAND_TABLE_OFFSET);
    std::uint16_t first = 0;
    std::uint16_t last = 0;
    option_fields(block->get_page_start_address(), std::uint32_t((std::uint64_t(block->get_size()) + 7) / 8), first,
                  last);
    put_le(option + at, first, 2);
    if (width == 4)
        put_le(option + at + 2, last, 2);
}

// Describes one half as a device of its own: a single HEX block from address 0 over the whole
// half, and locked option bits of 0xFF. The bit size fits 32 bits because create_flash_image
// accepts fewer than 2^32 bits for both halves together.
void PGMIO_CFI_MAPPING::attach_dual_cfi_info(PGMIO_BITFIELD* half, std::uint32_t half_bytes, const std::string& name,
                                             std::uint16_t version, bool lower_word)
{
    auto* mapping = new PGMIO_FLASH_MAPPING();
    mapping->set_pfl_pof_version(version);
    auto* whole = new PGMIO_LOGICAL_ADDR_DATA();
    whole->set_descriptor_size(half_bytes * 8);
    whole->set_page_start_address(0);
    whole->set_name(name);
    mapping->add_block(PGMIO_HEX_BLOCK, whole);
    const std::vector<unsigned char> ones(OPTION_BYTES, 0xFF);
    mapping->set_option_data(0, ones.data(), OPTION_BITS, "DUAL_CFI_SUPPORT");
    mapping->get_option_data()->set_locked(true);

    auto sec = std::make_unique<PGMIO_SEC_BITFIELD>(0, false);
    char device[32];
    // The name counts megabits: a half of 0x1000000 bytes has 0x8000000 bits, and shifting right
    // by 20 gives CFI_128MB.
    std::snprintf(device, sizeof device, "CFI_%uMB", unsigned((std::uint64_t(half_bytes) * 8) >> 20));
    sec->set_device_name(device);
    sec->set_flash_mapping(mapping);
    sec->set_pfl(true);
    sec->set_fl_ver(0);
    sec->set_pfl_dual_cfi(true);
    sec->set_pfl_dual_cfi_lower_word(lower_word);
    half->set_sec_bitfield(sec.release());
}

// The steps of one parallel-flash image and what they share: the setup, the image, the flash's
// size and POF version, the result mapping's option bits.
struct PGMIO_CFI_MAPPING::CFI_IMAGE
{
    CFI_IMAGE(PGMIO_CFI_MAPPING& m, PGMIO_CCF* s) : mapping(m), setup(s) {}

    PGMIO_CFI_MAPPING& mapping;
    PGMIO_CCF* setup;
    std::string device_name;
    std::uint64_t eprom_bit_count = 0;
    std::uint32_t flash_bytes = 0;
    bool dual = false;
    std::uint16_t version = 0;
    std::unique_ptr<PGMIO_BITFIELD> image;
    unsigned char* data = nullptr;
    bool auto_hex = false;
    // Result of the last block copy in describe_blocks; a nonzero value makes create_flash_image
    // return false at its very end.
    int copied = 0;

    int map_ranks();
    void describe_blocks();
    bool split_dual_halves(std::unique_ptr<PGMIO_BITFIELD>& upper, std::unique_ptr<PGMIO_BITFIELD>& lower);
};

// Step: the blocks placed in the setup's rank order, the option bits kept inside the flash and
// the pages apart; the page address tables live only for the placement.
int PGMIO_CFI_MAPPING::CFI_IMAGE::map_ranks()
{
    // The layout check comes first, so a refused setup does not open the map file. After a failure
    // the tables are still created and freed, but no rank is placed.
    int result = mapping.check_option_layout(setup, flash_bytes, version);
    if (result == 0 && !mapping.open_map_file(setup, false))
        result = 7;
    const unsigned n_pages = mapping.get_n_pages(PGMIO_MAIN_BLOCK);
    delete[] mapping.m_start_address;
    delete[] mapping.m_end_address;
    // The slot beyond the pages takes the option bits' range in check_page_overlap, and
    // assign_page_addresses insists on both tables.
    mapping.m_start_address = new std::uint32_t[n_pages + 1]();
    mapping.m_end_address = new std::uint32_t[n_pages + 1]();
    mapping.m_assigned.assign(n_pages, false);
    mapping.m_prev_page_addr_mode = 0;
    std::list<PGMIO_CCF::CCF_RANK>* ranks = setup->get_rankings();
    if (ranks->empty())
        PGMIO_INTERNAL_ERROR("ranks->size() > 0");
    const bool write_map = setup->get_mem_map_file();
    const std::uint32_t last = flash_bytes - 1;
    // last_end is inclusive, and this value makes last_end + 1 wrap to 0, so a block list that
    // comes first begins at address 0.
    std::uint32_t last_end = CFI_MAPPING_NOTHING;
    unsigned hex_counter = 0;
    for (const PGMIO_CCF::CCF_RANK& rank : *ranks)
    {
        if (result != 0)
            break;
        switch (rank.first)
        {
        case 0:
            result = mapping.map_block_list(PGMIO_TOP_BOOT, last_end + 1, last, setup, last_end, data, write_map, 0, 0,
                                            nullptr);
            break;
        case 2:
            // The flag must be set before the page is placed, because assign_cfi_page_address
            // reads it to choose the 8 KB unit and to check the option fields.
            if (fpga_reads_flash(setup))
                setup->set_is_option_reg_used(false);
            else
            {
                setup->set_is_option_reg_used(true);
                // With option bits at address 0 and nothing placed yet, the bytes up to 0x80 count
                // as taken. With the default sector, the next automatic start is then (0x80 +
                // 0x20000) / 0x20000 * 0x20000 = 0x20000.
                if (last_end == CFI_MAPPING_NOTHING && setup->get_option_start_address() == 0)
                    last_end = mapping.m_last_end_address = 0x80;
            }
            PGMIO_ASSERT(rank.second < n_pages);
            result = mapping.map_single_block(PGMIO_MAIN_BLOCK, last, setup, last_end, data, write_map, rank.second,
                                              nullptr);
            mapping.m_last_end_address = last_end;
            break;
        case 3:
            result = mapping.map_block_list(PGMIO_BOTTOM_BOOT, last_end + 1, last, setup, last_end, data, write_map, 0,
                                            0, nullptr);
            mapping.m_last_end_address = last_end;
            break;
        case 4:
            result = mapping.map_block_list(PGMIO_HEX_BLOCK, last_end + 1, last, setup, last_end, data, write_map,
                                            int(rank.second), int(hex_counter), nullptr);
            mapping.m_last_end_address = last_end;
            ++hex_counter;
            break;
        default:
            break;
        }
    }
    const std::uint64_t option_start = setup->get_option_start_address();
    // The sum is 64-bit, so a start close to 2^32 cannot wrap and pass. describe_blocks relies on
    // this check when it copies the option bits into the image.
    if (result == 0 && setup->is_option_reg_used() && option_start + OPTION_BYTES > flash_bytes)
    {
        pgmio_ccf_prompt(msg_OPGMIO_ILLEGAL_OPTION_ADDRESS());
        result = 5;
    }
    if (result == 0)
        result = mapping.check_page_overlap(setup);
    delete[] mapping.m_start_address;
    delete[] mapping.m_end_address;
    // The base destructor frees these pointers as well, so they must not keep the old addresses.
    mapping.m_start_address = nullptr;
    mapping.m_end_address = nullptr;
    return result;
}

// Step: the secondary image and the result mapping the POF writer turns into the map text: each
// rank's block addresses, the loader's option bits with the pages' entries and the NAND reserved
// block, written into the image and the map file where the loader reads them.
void PGMIO_CFI_MAPPING::CFI_IMAGE::describe_blocks()
{
    auto sec = std::make_unique<PGMIO_SEC_BITFIELD>(0, false);
    sec->set_device_name(device_name);
    sec->set_pfl(true);
    sec->set_fl_ver(0);
    auto result_mapping = std::make_unique<PGMIO_FLASH_MAPPING>();
    result_mapping->set_pfl_pof_version(version);

    unsigned char option[OPTION_BYTES];
    std::memset(option, 0xFF, sizeof option);
    if (version >= 2)
        option[VERSION_OFFSET] = static_cast<unsigned char>(version);
    const bool nand = setup->get_is_nrb_reg_used();
    const std::uint32_t nand_start = setup->get_nrb_addr();
    // The last address is inclusive: start 0x20000 and size 0x20000 give 0x3FFFF, stored lowest
    // byte first as FF FF 03 00.
    const std::uint32_t nand_last = nand_start + setup->get_nrb_size() - 1;
    if (nand)
    {
        put_le(option + NAND_TABLE_OFFSET, nand_start, 4);
        put_le(option + NAND_TABLE_OFFSET + 4, nand_last, 4);
    }
    for (const PGMIO_CCF::CCF_RANK& rank : *setup->get_rankings())
    {
        switch (rank.first)
        {
        case 0: copied = mapping.copy_block_addresses(PGMIO_TOP_BOOT, result_mapping.get(), setup, 0); break;
        case 2: mapping.add_page_option_entry(setup, rank.second, version, result_mapping.get(), option); break;
        case 3: copied = mapping.copy_block_addresses(PGMIO_BOTTOM_BOOT, result_mapping.get(), setup, 0); break;
        case 4:
            copied = mapping.copy_block_addresses(PGMIO_HEX_BLOCK, result_mapping.get(), setup, int(rank.second));
            break;
        default: break;
        }
        if (copied != 0)
            break;
    }

    const std::uint64_t option_start = setup->get_option_start_address();
    result_mapping->set_option_data(setup->get_option_start_address(), option, OPTION_BITS, "OPTION_BITS");
    // Locked when the loader does not read the option bits; they then stay out of the image and
    // appear in the result mapping alone.
    result_mapping->get_option_data()->set_locked(!setup->is_option_reg_used());
    if (setup->is_option_reg_used())
    {
        std::memcpy(data + option_start, option, OPTION_BYTES);
        char row[96];
        if (mapping.m_map_file != nullptr)
        {
            std::snprintf(row, sizeof row, "OPTION BITS\t0x%.8X\t\t0x%.8X\n", unsigned(option_start),
                          unsigned(option_start + 0x80));
            mapping.append_map_file_text(row);
            if (nand)
            {
                std::snprintf(row, sizeof row, "NAND Reserved Block\t0x%.8X\t\t0x%.8X\n", nand_start, nand_last);
                mapping.append_map_file_text(row);
            }
        }
        // auto_hex must be decided before this step, or the row would be missing from
        // m_auto_hex_text.
        if (auto_hex)
        {
            std::snprintf(row, sizeof row, "OPTION\t0x%.8X\t\t0x%.8X\n", unsigned(option_start),
                          unsigned(option_start + 0x80));
            mapping.m_auto_hex_text += row;
        }
    }
    if (nand)
    {
        // Written even when the option bits stay out of the image; check_option_layout has made
        // sure that ten bytes fit at this address.
        std::memcpy(data + nand_start, NAND_MARKER, NAND_MARKER_BYTES);
        PGMIO_LOGICAL_ADDR_DATA* block = result_mapping->get_option_data();
        block->set_nand_reserved_block_address(nand_start);
        block->set_nand_reserved_block_size(setup->get_nrb_size());
        block->set_nand_reserved_block_in_use(true);
        result_mapping->set_option_data_name("NRB_BITS");
    }
    sec->set_flash_mapping(result_mapping.release());
    image->set_sec_bitfield(sec.release());
}

// Step: two flashes on a 32-bit bus: even 16-bit words to the lower, odd ones to the upper half,
// each half with its own HEX file when asked and its own description.
bool PGMIO_CFI_MAPPING::CFI_IMAGE::split_dual_halves(std::unique_ptr<PGMIO_BITFIELD>& upper,
                                                     std::unique_ptr<PGMIO_BITFIELD>& lower)
{
    // Runs after describe_blocks, because the halves copy the finished bytes, option bits and
    // marker included; a later change to data would not reach them.
    const std::uint32_t half_bytes = flash_bytes / 2;
    upper = std::make_unique<PGMIO_BITFIELD>("Programmer", static_cast<unsigned long>(eprom_bit_count / 2), true);
    lower = std::make_unique<PGMIO_BITFIELD>("Programmer", static_cast<unsigned long>(eprom_bit_count / 2), true);
    unsigned char* up = upper->get_base_address();
    unsigned char* low = lower->get_base_address();
    for (std::uint32_t word = 0; word < flash_bytes / 2; ++word)
    {
        // Both flashes answer one 32-bit access, so a pair of words shares its offset: word 4
        // (bytes 8 and 9) goes to byte 4 of the lower half and word 5 (bytes 10 and 11) to byte 4
        // of the upper.
        unsigned char* to = (word % 2 == 0 ? low : up) + std::size_t(word / 2) * 2;
        to[0] = data[std::size_t(word) * 2];
        to[1] = data[std::size_t(word) * 2 + 1];
    }
    const FIO_PATH& output = setup->get_output_file();
    const std::string base = output.base();
    bool files_written = true;
    if (cfg_is_on("PGMIO_PFL_DUAL_CFI_HEX_FILE", false))
    {
        FIO_PATH path(output);
        path.set_filename(base + "_upper.hex");
        files_written = write_cfi_hex_file(up, half_bytes, path.fullpath());
        path.set_filename(base + "_lower.hex");
        files_written = files_written && write_cfi_hex_file(low, half_bytes, path.fullpath());
    }
    // Nothing has been handed to the caller yet, so on failure the unique pointers free the whole
    // image and both halves.
    if (!files_written)
        return false;
    attach_dual_cfi_info(upper.get(), half_bytes, base + "_upper", version, false);
    attach_dual_cfi_info(lower.get(), half_bytes, base + "_lower", version, true);
    return true;
}

// Hands the images over through pof_bitfields: the whole image first, then the upper and lower
// halves of a dual setup. A failure in placing or splitting leaves the list untouched. A failed
// automatic HEX file or a clash found while copying blocks returns false with the images already
// in the list.
bool PGMIO_CFI_MAPPING::create_flash_image(std::vector<PGMIO_BITFIELD*>& pof_bitfields, PGMIO_CCF* setup,
                                           bool* cant_fit, std::uint32_t*, bool, std::uint32_t*, std::uint32_t*)
{
    if (cant_fit != nullptr)
        *cant_fit = false;
    PGMIO_ASSERT(get_pcf_file_info() != NULL);
    CFI_IMAGE c(*this, setup);
    c.device_name = *setup->get_device();
    c.eprom_bit_count = get_pcf_file_info()->get_device_bit_count();
    c.dual = contains(c.device_name, "CFI") && cfg_is_on("PGMIO_PFL_DUAL_CFI_FILE", false) &&
             !contains(c.device_name, "CFI_8MB");
    // Images and addresses are 32-bit; a pair of halves is dealt in whole 64 KB HEX segments.
    if (c.eprom_bit_count == 0 || c.eprom_bit_count >= ADDRESS_LIMIT ||
        (c.dual && (c.eprom_bit_count / 8) % 0x20000 != 0))
    {
        std::unique_ptr<MSG_E> message(msg_EPGMIO_UNSUPPORTED_DEVICE(c.device_name));
        message->post();
        return false;
    }
    if ((c.eprom_bit_count % 8) != 0)
        PGMIO_INTERNAL_ERROR("(eprom_bit_count % 8) == 0");
    c.flash_bytes = std::uint32_t(c.eprom_bit_count / 8);
    if (ZUR_UROICE_INDEX::lookup_device(c.device_name) == nullptr)
        PGMIO_INTERNAL_ERROR("eprom_device != NULL");
    c.image = std::make_unique<PGMIO_BITFIELD>("Programmer", static_cast<unsigned long>(c.eprom_bit_count), true);
    c.data = c.image->get_base_address();
    c.version = pof_version(setup);

    const int result = c.map_ranks();
    if (result != 0)
    {
        if (result == 1)
        {
            if (cant_fit != nullptr)
                *cant_fit = true;
            pgmio_flash_mapping_report_cant_fit(setup, c.device_name);
        }
        return false;
    }
    c.auto_hex = contains(c.device_name, "CFI") && cfg_is_on("PGM_AUTO_GENERATE_CFI_HEX_FILE", false);
    c.describe_blocks();
    std::unique_ptr<PGMIO_BITFIELD> upper;
    std::unique_ptr<PGMIO_BITFIELD> lower;
    if (c.dual && !c.split_dual_halves(upper, lower))
        return false;

    // Taken before release empties c.image; the object lives on in pof_bitfields, and the HEX file
    // below is written from its buffer.
    const PGMIO_BITFIELD* whole = c.image.get();
    pof_bitfields.push_back(c.image.release());
    if (upper)
        pof_bitfields.push_back(upper.release());
    if (lower)
        pof_bitfields.push_back(lower.release());
    if (c.auto_hex && !write_auto_cfi_hex_file(setup, whole->get_base_address(), c.flash_bytes))
        return false;
    return c.copied == 0;
}
