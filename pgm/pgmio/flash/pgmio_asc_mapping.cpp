// Serial configuration flash mapping: page addresses, the image of a (cascaded) serial flash
// with its header, the reach and die checks of the FPGA, and the images handed back.
#include "pgmio_asc_mapping.h"

#include "asherbyl.h"
#include "gfpdb.h"
#include "msg.h"
#include "pgm_chain_element.h"
#include "pgmio_bitfield.h"
#include "pgmio_ccf.h"
#include "pgmio_ccf_precheck_internal.h"
#include "pgmio_flash_mapping_internal.h"
#include "pgmio_dev_info_manager.h"
#include "pgmio_msg.h"
#include "pgmio_options.h"
#include "pgmio_pcf_info_export.h"
#include "vessick_internal_error.h"
#include "zur_uroice.h"
#include "zur_uroice_index.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

namespace
{
// Builds the image of a serial configuration flash, or of a cascade of up to three, from the
// blocks that a setup ranks. create_flash_image drives ASC_IMAGE through a fixed order of steps
// that share its fields: find the target device, allocate the image, count dies, place the ranks,
// finish the cascade, describe the blocks and hand out the bitfields. All blocks are marked
// unplaced before the ranks are placed, because find_free_address fits automatic pages around what
// already has a range. Results travel as ints, where 0 is success and 1 means the data does not
// fit.
constexpr unsigned PGM_MAX_AS_SUPPORTED_CASCADED_FLASH_COUNT = 3;
constexpr std::uint32_t PGM_AS_OPTION_HEADER_SIZE = 32;
constexpr std::uint32_t NOTHING = 0xFFFFFFFFu;
constexpr std::uint64_t MAX_IMAGE_BITS = std::uint64_t(1) << 32;

// Schemes 7 and 13 are the numbers that pgmio_config_scheme_name shows as "Active Serial" and
// "Active Serial x4". A setup without file options counts as not active serial.
bool active_serial(PGMIO_CCF* setup)
{
    const PGMIO_FILE_OPTIONS* options = setup->get_file_options();
    if (options == nullptr)
        return false;
    const int scheme = static_cast<int>(options->get_mode());
    return scheme == 7 || scheme == 13;
}

// A count of 0 is taken as one flash, so the sizes multiplied by it do not become zero.
unsigned cascade_count(PGMIO_CCF* setup)
{
    const unsigned count = setup->get_cascaded_asc_count();
    return count == 0 ? 1 : count;
}

std::string format_range(std::uint32_t start, std::uint32_t end)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "0x%.8X - 0x%.8X", start, end);
    return buf;
}

// Not yet placed in this conversion: find_free_address leaves such blocks out.
void mark_unplaced(PGMIO_LOGICAL_ADDR_DATA* block) { block->set_address_range(NOTHING, 0); }
// A start above the end is the mark that mark_unplaced leaves; a one-byte block, with start equal
// to end, counts as placed.
bool is_placed(const PGMIO_LOGICAL_ADDR_DATA* block) { return block->get_start_address() <= block->get_end_address(); }
}  // namespace

PGMIO_ASC_MAPPING::PGMIO_ASC_MAPPING(const PGMIO_PCF_FILE_INFO* pcf) : PGMIO_FLASH_MAPPING(pcf) {}

PGMIO_ASC_MAPPING::~PGMIO_ASC_MAPPING() = default;

std::string PGMIO_ASC_MAPPING::get_cmf_data_name() const
{
    return m_cmf_data != nullptr ? m_cmf_data->get_name() : std::string();
}

// Works by the page's address scheme: 1 has a fixed range and answers 1 when the page does not fit
// it, 0 takes the next free address, and other schemes are left alone with answer 0.
int PGMIO_ASC_MAPPING::assign_page_addresses(PGMIO_CCF* setup, unsigned page_index)
{
    PGMIO_LOGICAL_ADDR_DATA* page = get_block(PGMIO_MAIN_BLOCK, page_index);
    PGMIO_ASSERT(page != NULL);
    const int mode = static_cast<int>(setup->get_addr_scheme(page_index));
    if (mode == 1)
    {
        // The end is inclusive, hence the + 1, and page sizes are in bits, hence the * 8: 0x100 to
        // 0x1FF gives 256 bytes, or 2048 bits. A reversed range would wrap here, so the return
        // below tests for that first.
        const std::uint64_t room =
            (std::uint64_t(setup->get_end_address(page_index)) - setup->get_start_address(page_index) + 1) * 8;
        return setup->get_end_address(page_index) < setup->get_start_address(page_index) || room < page->get_size()
                   ? 1
                   : 0;
    }
    if (mode != 0)
        return 0;
    page->set_page_start_address(find_free_address(setup, page->get_size() / 8));
    // Set only after the search: find_free_address passes over scheme 0 pages without this flag,
    // so a page new to placement does not stand in its own way.
    page->set_auto_placed(true);
    return 0;
}

// First-fit search: the placed ranges are sorted by start, and the candidate address moves past
// them one by one until the gap before the next range holds n_bytes. The end of the flash is not
// tested here.
std::uint32_t PGMIO_ASC_MAPPING::find_free_address(PGMIO_CCF* setup, std::uint32_t n_bytes)
{
    const unsigned cascaded = cascade_count(setup);
    PGMIO_ASSERT(!(get_cmf_data_ptr() && cascaded > 1));
    // The search starts behind what is reserved at the front: the 32-byte header of a cascade, or
    // 0x100000 bytes for CMF data, which equals the 4 times 0x40000 that map_rank passes for rank
    // kind 7. The assertion above rules out both at once.
    const std::uint64_t base = cascaded >= 2 ? PGM_AS_OPTION_HEADER_SIZE : (m_cmf_data != nullptr ? 0x100000u : 0u);

    std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges;
    for (int kind = 0; kind < 4; ++kind)
    {
        const BLOCK_LIST* list = list_of(kind);
        PGMIO_ASSERT(list->size() == get_n_pages(kind));
        for (std::size_t i = 0; i < list->size(); ++i)
        {
            const PGMIO_LOGICAL_ADDR_DATA* block = (*list)[i];
            if (kind == PGMIO_MAIN_BLOCK && static_cast<int>(setup->get_addr_scheme(unsigned(i))) == 0 &&
                !block->is_auto_placed())
                continue;
            if (!is_placed(block))
                continue;
            ranges.emplace_back(block->get_start_address(), block->get_end_address());
        }
    }
    std::stable_sort(ranges.begin(), ranges.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });

    // Alignment applies only to active serial setups whose whole cascade exceeds 0x8000000 bits,
    // which is 16 MiB.
    const bool align = std::uint64_t(cascaded) * get_pcf_file_info()->get_device_bit_count() > 0x8000000u &&
                       active_serial(setup);
    std::uint64_t c = base;
    for (const auto& range : ranges)
    {
        // Example without alignment: for 0x100 bytes from base 0 with ranges 0x0-0x7F and
        // 0x100-0x1FF, the first range moves c to 0x80, the gap up to 0x100 is too small, and the
        // second moves c to 0x200.
        if (range.first >= c + n_bytes)
            break;
        // The maximum keeps c from moving back when a range lies inside an earlier, longer one.
        c = std::max<std::uint64_t>(c, std::uint64_t(range.second) + 1);
        // Rounds up to the next 256 bytes, so 0x12345 becomes 0x12400. The base itself stays as it
        // is, which lets the first page of a cascade follow its header at address 32.
        if (c != base && align && c % 256 != 0)
            c = (c + 255) / 256 * 256;
    }
    // Past 32 bits nothing fits: the last address makes the placement fail as "does not fit".
    return c > NOTHING ? NOTHING : std::uint32_t(c);
}

// Adds new descriptors to `target` that carry size, page start address and name, but no data.
// Index -1 copies every block of the kind. For hex blocks another index picks a sub-list that is
// copied whole; for the other kinds it picks one block, and an index past the end copies nothing.
int PGMIO_ASC_MAPPING::copy_block_info(int kind, PGMIO_FLASH_MAPPING* target, PGMIO_CCF*, int index)
{
    if (kind < 0 || kind > 3)
        PGMIO_INTERNAL_ERROR("error");
    const BLOCK_LIST* list = (kind == PGMIO_HEX_BLOCK && index != -1) ? &get_block_list(kind, index) : list_of(kind);
    PGMIO_ASSERT(list != NULL);
    const bool all = index == -1 || kind == PGMIO_HEX_BLOCK;
    for (std::size_t i = 0; i < list->size(); ++i)
    {
        if (!all && i != std::size_t(index))
            continue;
        auto* copy = new PGMIO_LOGICAL_ADDR_DATA();
        copy->set_descriptor_size((*list)[i]->get_size());
        copy->set_page_start_address((*list)[i]->get_page_start_address());
        copy->set_name((*list)[i]->get_name());
        target->add_block(kind, copy);
    }
    return 0;
}

// Joins a family prefix, the size of one flash in megabits and the number of flashes used. For
// 0x10000000 bits and two flashes, a name matching none of the special families gives "ZPDQ256*2".
std::string PGMIO_ASC_MAPPING::cascaded_device_name(const std::string& name, std::uint64_t device_bits,
                                                    unsigned used)
{
    const unsigned long long megabits = device_bits >> 20;
    char buf[96];
    const bool mt25q = name.find("MT25Q") != std::string::npos;
    if (name.find("ZPDQL") != std::string::npos)
        std::snprintf(buf, sizeof buf, "ZPDQL%llu*%u", megabits, used);
    else if (!mt25q && name.find("MX66") == std::string::npos && name.find("MX25") == std::string::npos &&
             name.find("S25FL") == std::string::npos)
        std::snprintf(buf, sizeof buf, "ZPDQ%llu*%u", megabits, used);
    else
    {
        // The listed families keep the front of their own name, and from 1024 megabits on the size
        // is given in gigabits: an MT25QU part of 1024 megabits used twice gives "MT25QU01G*2".
        const std::string prefix = name.substr(0, mt25q ? 6 : 5);
        if (megabits < 1024)
            std::snprintf(buf, sizeof buf, "%s%llu*%u", prefix.c_str(), megabits, used);
        else
            std::snprintf(buf, sizeof buf, "%s%s%lluG*%u", prefix.c_str(), mt25q ? "0" : "",
                          static_cast<unsigned long long>(device_bits >> 30), used);
    }
    return buf;
}

// Fills bytes 12 to 31 of the image and leaves bytes 0 to 11 as they are. The caller must provide
// at least 32 bytes.
void PGMIO_ASC_MAPPING::write_cascade_header(unsigned char* image, std::uint32_t boot_address,
                                             std::uint64_t device_bits, unsigned die_count)
{
    std::memset(image + 12, 0x6A, 4);
    for (int i = 0; i < 4; ++i)
        image[16 + i] = static_cast<unsigned char>(boot_address >> (8 * i));
    image[20] = 3;
    image[21] = 0x0A;
    for (int i = 0; i < 3; ++i)
    {
        // The size is stored in units of 2^25 bits (4 MiB), so a 256-megabit flash gives 8. The
        // same pair is written three times, whatever the number of flashes.
        image[22 + 2 * i] = static_cast<unsigned char>(device_bits >> 25);
        image[23 + 2 * i] = static_cast<unsigned char>(die_count);
    }
    image[28] = 0xFF;
    image[29] = 0xFF;
    // 112 is the bit length of bytes 16 to 29, so the CRC has to come after all of them are set.
    // It is stored low byte first behind them.
    const unsigned short crc = ASHERBYL::calculate_crc16(image + 16, 0, 112, 0xFFFF, 0xA001);
    image[30] = static_cast<unsigned char>(crc & 0xFF);
    image[31] = static_cast<unsigned char>(crc >> 8);
}

// The steps of one serial-flash image and what they share: the setup, the cascade, the target
// device, the image and the highest byte placed, the page checks' findings.
struct PGMIO_ASC_MAPPING::ASC_IMAGE
{
    ASC_IMAGE(PGMIO_ASC_MAPPING& m, PGMIO_CCF* s) : mapping(m), setup(s) {}

    PGMIO_ASC_MAPPING& mapping;
    PGMIO_CCF* setup;
    PGMIO_FILE_OPTIONS* options = nullptr;
    unsigned cascade = 0;
    std::uint64_t device_bits = 0;
    std::uint64_t eprom_bit_count = 0;
    std::uint32_t total_bytes = 0;
    std::uint32_t flash_bytes = 0;
    std::string device_name;
    bool as_scheme = false;
    std::unique_ptr<GFPDB_QSPI_MGR> database;
    // Set only when the device was made from the database; eprom_device then points to this object
    // and is valid only as long as it lives.
    std::unique_ptr<ZUR_UROICE> created;
    const ZUR_UROICE* eprom_device = nullptr;
    std::unique_ptr<PGMIO_BITFIELD> image;
    // Points into the buffer that `image` owns; finish_cascade fetches it anew after it swaps the
    // image.
    unsigned char* data = nullptr;
    unsigned die_count = 0;
    bool check_pages = false;
    // Highest byte placed so far. While it is NOTHING, highest + 1 wraps to 0, so the first block
    // may start at address 0 and the used size reads as 0.
    std::uint32_t highest = NOTHING;
    // NOTHING is the largest 32-bit value, so the first std::min against it takes the page's
    // address.
    std::uint32_t lowest_page = NOTHING;
    std::uint32_t boot_address = NOTHING;
    bool boot_found = false;
    std::string output_name;

    void find_target_device();
    void make_image();
    void count_dies();
    int map_rank(const PGMIO_CCF::CCF_RANK& rank, unsigned& hex_ranks, bool write_map);
    int map_ranks();
    void finish_cascade();
    void describe_blocks();
    void hand_out(std::vector<PGMIO_BITFIELD*>& pof_bitfields);
};

// Step: the target device, made from the serial-flash database for a flash-loader design, else
// looked up in the catalogue.
void PGMIO_ASC_MAPPING::ASC_IMAGE::find_target_device()
{
    database.reset(new GFPDB_QSPI_MGR());
    // All the conditions must hold, including a database entry that is not marked legacy;
    // otherwise the catalogue decides, and a name unknown there is an internal error.
    if (options != nullptr && options->create_pfl_file() && as_scheme &&
        database->device_exist_in_db(device_name, true) && !database->device_is_legacy(device_name, true))
    {
        created.reset(ZUR_UROICE_INDEX::create_new_asc_device(device_name));
        PGMIO_ASSERT(created.get() != NULL);
        eprom_device = created.get();
        return;
    }
    eprom_device = ZUR_UROICE_INDEX::lookup_device(device_name);
    if (eprom_device == nullptr)
        PGMIO_INTERNAL_ERROR("eprom_device != NULL");
}

// The image of the cascade, flagged for remote and local update as the setup asks.
void PGMIO_ASC_MAPPING::ASC_IMAGE::make_image()
{
    image = std::make_unique<PGMIO_BITFIELD>("Programmer", static_cast<unsigned long>(eprom_bit_count), true);
    image->set_remote_update(setup->is_apnd_remote_update() || setup->is_base_remote_update());
    image->set_local_update(setup->is_apnd_local_update() || setup->is_base_local_update() ||
                            setup->is_complete_local_update());
    data = image->get_base_address();
}

// Step: the dies of the flash, which the page checks of an active-serial setup need.
void PGMIO_ASC_MAPPING::ASC_IMAGE::count_dies()
{
    const PGMIO_PCF_FILE_INFO* record = nullptr;
    if (created)
    {
        const GFPDB_QSPI_FLASH* flash = database->get_flash(device_name, true);
        PGMIO_ASSERT(flash != NULL);
        die_count = flash->get_total_die();
    }
    else if (static_cast<int>(eprom_device->get_user_family_type()) == 10)
    {
        record = pgmio_ccf_first_record(eprom_device);
        const PGMIO_ASC_INFO* asc = record != nullptr ? record->get_asc_info() : nullptr;
        // The low four bits hold the die count. Without that information it is 0, which
        // check_page_reach treats like a single die.
        die_count = asc != nullptr ? (asc->m_asc_info & 0xFu) : 0;
    }
    // Pages are checked only for active serial, and only when the database or a catalogue record
    // could be asked for the dies.
    check_pages = as_scheme && (created || record != nullptr);
}

// One rank of the setup placed: its blocks mapped, kept off the option header of a cascade, and a
// page checked against what the FPGA reaches.  -1 for a rank kind the image does not hold.
int PGMIO_ASC_MAPPING::ASC_IMAGE::map_rank(const PGMIO_CCF::CCF_RANK& rank, unsigned& hex_ranks, bool write_map)
{
    const std::uint32_t last = total_bytes - 1;
    // Collects the addresses of what gets mapped; check_page_reach reads them as pairs of first
    // and last byte.
    std::vector<std::uint32_t> address_info;
    std::string name;
    int result = 0;
    switch (rank.first)
    {
    case 0:
        result = mapping.map_block_list(PGMIO_TOP_BOOT, highest + 1, last, setup, highest, data, write_map, 0, 0,
                                        &address_info);
        name = mapping.get_block_name(PGMIO_TOP_BOOT, 0);
        break;
    case 2:
        result = mapping.map_single_block(PGMIO_MAIN_BLOCK, last, setup, highest, data, write_map, rank.second,
                                          &address_info);
        name = mapping.get_block_name(PGMIO_MAIN_BLOCK, rank.second);
        break;
    case 4:
        result = mapping.map_block_list(PGMIO_HEX_BLOCK, highest + 1, last, setup, highest, data, write_map,
                                        int(rank.second), int(hex_ranks), &address_info);
        name = mapping.get_block_name(PGMIO_HEX_BLOCK, hex_ranks);
        // Counted once per hex rank, so the next hex rank takes the next list and name.
        ++hex_ranks;
        break;
    case 7:
        PGMIO_ASSERT(mapping.get_cmf_data_ptr());
        result = mapping.map_repeated_block(4, 0x40000, last, setup, highest, data, write_map, &address_info);
        name = mapping.get_cmf_data_name();
        break;
    default:
        // map_ranks ends its loop on -1 without recording an error, so the ranks placed before
        // this one stand.
        return -1;
    }
    // write_cascade_header later overwrites bytes in the first 32, so a block reaching below them
    // is refused with 5: one starting at 0x10 fails, one starting at 0x20 passes.
    if (result == 0 && cascade > 1 && !address_info.empty())
    {
        const std::uint32_t low = *std::min_element(address_info.begin(), address_info.end());
        const std::uint32_t high = *std::max_element(address_info.begin(), address_info.end());
        if (low < PGM_AS_OPTION_HEADER_SIZE)
        {
            pgmio_ccf_prompt(msg_OPGMIO_DATA_OVERLAP(name, format_range(low, high), "Reserved Option Bits",
                                                     format_range(0, PGM_AS_OPTION_HEADER_SIZE)));
            result = 5;
        }
    }
    if (result == 0 && rank.first == 2 && check_pages)
        result = mapping.check_page_reach(setup, rank.second, address_info, die_count, lowest_page, boot_address,
                                          boot_found);
    return result;
}

// Step: the blocks placed in the setup's rank order (and, for a remote update appended, the top
// boot blocks after them); the map file opened first.
int PGMIO_ASC_MAPPING::ASC_IMAGE::map_ranks()
{
    // 7 stands for a map file that could not be opened; no rank is placed then.
    int result = mapping.open_map_file(setup, false) ? 0 : 7;
    const bool write_map = setup->get_mem_map_file();
    if (result == 0)
    {
        std::list<PGMIO_CCF::CCF_RANK>* ranks = setup->get_rankings();
        PGMIO_ASSERT(ranks->size() > 0);
        unsigned hex_ranks = 0;
        for (const PGMIO_CCF::CCF_RANK& rank : *ranks)
        {
            const int r = map_rank(rank, hex_ranks, write_map);
            if (r == -1)
                break;
            result = r;
            if (result != 0)
                break;
        }
    }
    if (setup->is_apnd_remote_update() && result == 0)
        result = mapping.map_blocks(*mapping.list_of(PGMIO_TOP_BOOT), highest, data, write_map, cascade, nullptr);
    return result;
}

// Step: the device's own marks, and for a cascade its header, front padding and the flashes it
// really uses (the image cut to them, the name of the cascade).
void PGMIO_ASC_MAPPING::ASC_IMAGE::finish_cascade()
{
    const std::vector<PGM_CHAIN_ELEMENT*> chain0 = setup->get_device_chain(0, 0);
    // The size test keeps index 35 inside the image.
    if (static_cast<int>(eprom_device->get_die_type()) == 108 && !chain0.empty() &&
        chain0.front()->get_device() != nullptr &&
        static_cast<int>(chain0.front()->get_device()->get_user_family_type()) == 56 && total_bytes > 35)
    {
        data[17] |= 0x20;
        data[26] |= 0x20;
        data[35] |= 0x20;
    }
    // A single flash carries no option header, so the padding and trimming below do not apply to
    // it.
    if (cascade == 1)
        return;
    // The header names the boot page when one was found at a nonzero address, otherwise the lowest
    // page checked. It waits until now because the addresses are known only after placement, and
    // it precedes the padding, which moves it.
    write_cascade_header(data, boot_found && boot_address != 0 ? boot_address : lowest_page, device_bits, die_count);
    apply_front_padding(data, total_bytes, setup->get_extra_front_padding_bit_count());
    if (cascade == 0 || cascade > PGM_MAX_AS_SUPPORTED_CASCADED_FLASH_COUNT)
        PGMIO_INTERNAL_ERROR("SUPPORTED_CASCADED_FLASH != 0 && SUPPORTED_CASCADED_FLASH <= "
                             "PGM_MAX_AS_SUPPORTED_CASCADED_FLASH_COUNT");
    // Nothing placed counts as the first byte: the header is there.
    const std::uint32_t highest_used = highest == NOTHING ? PGM_AS_OPTION_HEADER_SIZE - 1 : highest;
    PGMIO_ASSERT(highest_used < (std::uint64_t(cascade) * flash_bytes));
    PGMIO_ASSERT(image->get_bit_size() == eprom_bit_count);
    // The flash that holds the last used byte decides: with flashes of 0x2000000 bytes, a last
    // byte of 0x1FFFFFF needs one and 0x2000000 needs two.
    const unsigned used = highest_used / flash_bytes + 1;
    if (used == 0 || used > cascade)
        PGMIO_INTERNAL_ERROR("used_flash_count > 0 && used_flash_count <= SUPPORTED_CASCADED_FLASH");
    if (used < cascade)
    {
        // The shorter image is built from the old one before that is released. Its update flags
        // are then set again and `data` is fetched from the new buffer.
        image = std::make_unique<PGMIO_BITFIELD>(*image, static_cast<unsigned long>(used * device_bits));
        image->set_remote_update(setup->is_apnd_remote_update() || setup->is_base_remote_update());
        image->set_local_update(setup->is_apnd_local_update() || setup->is_base_local_update() ||
                                setup->is_complete_local_update());
        data = image->get_base_address();
        setup->set_final_cascaded_asc_count(used);
    }
    // When only one flash remains, output_name keeps the plain device name that create_flash_image
    // gave it.
    if (used >= 2)
        output_name = cascaded_device_name(device_name, device_bits, used);
}

// Step: the secondary image with the block descriptions: for a serial flash loader one block of
// the whole image with its checksum, else a copy of each placed rank's blocks.
void PGMIO_ASC_MAPPING::ASC_IMAGE::describe_blocks()
{
    if (!setup->get_hlpr_device()->empty())
    {
        if (options == nullptr || !options->create_pfl_file())
            PGMIO_INTERNAL_ERROR("this is not a serial flash loader design");
        auto sec = std::make_unique<PGMIO_SEC_BITFIELD>(image->get_bit_size(), false);
        if (image->get_byte_size() != 0)
            std::memcpy(sec->get_base_address(), image->get_base_address(), image->get_byte_size());
        sec->set_device_name(output_name);
        auto* sec_mapping = new PGMIO_FLASH_MAPPING();
        auto* only = new PGMIO_LOGICAL_ADDR_DATA();
        only->set_name(output_name);
        sec_mapping->add_block(PGMIO_MAIN_BLOCK, only);
        sec->set_flash_mapping(sec_mapping);
        sec->set_sfl(true);
        // A device made from the database is used directly; otherwise the output name, possibly
        // that of a cascade, is looked up, and an unknown name gives checksum 0 rather than an
        // error.
        const ZUR_UROICE* sum_device = created ? created.get() : ZUR_UROICE_INDEX::lookup_device(output_name);
        sec->set_checksum(sum_device != nullptr ? image->get_checksum(sum_device, false, false) : 0);
        // From here the main image is empty and only carries the secondary one, so the copy and
        // the checksum have to be taken before this line.
        image = std::make_unique<PGMIO_BITFIELD>("Programmer", 0);
        image->set_sec_bitfield(sec.release());
        return;
    }
    // Zero bits long: this secondary image holds only block descriptions, while the data stays in
    // the main image.
    auto sec = std::make_unique<PGMIO_SEC_BITFIELD>(0, false);
    sec->set_device_name(output_name);
    auto* sec_mapping = new PGMIO_FLASH_MAPPING();
    for (const PGMIO_CCF::CCF_RANK& rank : *setup->get_rankings())
    {
        int r = 0;
        // The second number of the rank picks the page or the hex sub-list. Rank kinds without a
        // case here, such as 7, add no description.
        switch (rank.first)
        {
        case 0: r = mapping.copy_block_info(PGMIO_TOP_BOOT, sec_mapping, setup, 0); break;
        case 2: r = mapping.copy_block_info(PGMIO_MAIN_BLOCK, sec_mapping, setup, int(rank.second)); break;
        case 3: r = mapping.copy_block_info(PGMIO_BOTTOM_BOOT, sec_mapping, setup, 0); break;
        case 4: r = mapping.copy_block_info(PGMIO_HEX_BLOCK, sec_mapping, setup, int(rank.second)); break;
        default: break;
        }
        if (r != 0)
            break;
    }
    // Index -1 takes all top boot blocks, matching the list that map_ranks places after the ranks
    // for an appended remote update.
    if (setup->is_apnd_remote_update())
        mapping.copy_block_info(PGMIO_TOP_BOOT, sec_mapping, setup, -1);
    sec->set_flash_mapping(sec_mapping);
    image->set_sec_bitfield(sec.release());
}

// Step: the images handed back: the image whole, or for a cascade written as programmer object
// files one image a flash with its share of the used bits.
void PGMIO_ASC_MAPPING::ASC_IMAGE::hand_out(std::vector<PGMIO_BITFIELD*>& pof_bitfields)
{
    setup->set_prompt_cascaded_asc_count(setup->get_final_cascaded_asc_count());
    if (setup->get_final_cascaded_asc_count() < 2 || options == nullptr || !options->create_pof_file())
    {
        // The caller takes over the released pointer and must delete it.
        pof_bitfields.push_back(image.release());
        return;
    }
    const unsigned flashes = setup->get_final_cascaded_asc_count();
    std::uint64_t remaining = (std::uint64_t(highest) + 1) * 8;
    for (unsigned i = 0; i < flashes; ++i)
    {
        auto part = std::make_unique<PGMIO_BITFIELD>("Programmer", static_cast<unsigned long>(device_bits), true);
        // Each part gets a full flash of bytes; how much of it is used is recorded only in the
        // mapping text below.
        std::memcpy(part->get_base_address(), data + std::uint64_t(i) * flash_bytes, flash_bytes);
        part->set_remote_update(image->is_remote_update());
        part->set_local_update(image->is_local_update());
        // With flashes of 0x10000000 bits and 0x2800000 bytes used, the first part gets 0x10000000
        // bits and the second the remaining 0x4000000.
        const std::uint64_t bits = std::min(remaining, device_bits);
        remaining -= bits;
        char text[64];
        std::snprintf(text, sizeof text, "mMULTI%u %.08X %.08X;", i, 0u, static_cast<unsigned>(bits));
        part->set_flash_mapping_text(text);
        pof_bitfields.push_back(part.release());
    }
    // Each part is now an image of a single flash, so the final count returns to 1; the prompt
    // count set at the top still holds the cascade's size.
    setup->set_final_cascaded_asc_count(1);
}

// On success the new images are appended to pof_bitfields; on failure nothing is appended, and
// *cant_fit is true only for result 1.
bool PGMIO_ASC_MAPPING::create_flash_image(std::vector<PGMIO_BITFIELD*>& pof_bitfields, PGMIO_CCF* setup,
                                           bool* cant_fit, std::uint32_t* used_bytes, bool, std::uint32_t*,
                                           std::uint32_t*)
{
    if (cant_fit != nullptr)
        *cant_fit = false;
    ASC_IMAGE a(*this, setup);
    a.cascade = cascade_count(setup);
    // Starts as the number asked for; finish_cascade lowers it when fewer flashes are needed.
    setup->set_final_cascaded_asc_count(a.cascade);
    a.device_bits = get_pcf_file_info()->get_device_bit_count();
    a.eprom_bit_count = std::uint64_t(a.cascade) * a.device_bits;
    a.device_name = *setup->get_device();
    // The total must stay below 2^32 bits, so three flashes of 2^30 bits pass and two of 2^31 do
    // not. Zero is refused too, since the last address total_bytes - 1 would wrap.
    if (a.eprom_bit_count >= MAX_IMAGE_BITS || a.eprom_bit_count == 0)
    {
        std::unique_ptr<MSG_E> message(msg_EPGMIO_UNSUPPORTED_DEVICE(a.device_name));
        message->post();
        return false;
    }
    PGMIO_ASSERT((a.eprom_bit_count % 8) == 0);
    a.total_bytes = std::uint32_t(a.eprom_bit_count / 8);
    a.flash_bytes = std::uint32_t(a.device_bits / 8);
    a.options = setup->get_file_options();
    a.as_scheme = active_serial(setup);
    a.find_target_device();
    a.make_image();
    a.count_dies();
    // A range left from an earlier conversion would count as occupied in find_free_address, so
    // every block starts out unplaced.
    for (int kind = 0; kind < 4; ++kind)
        for (PGMIO_LOGICAL_ADDR_DATA* block : *list_of(kind))
            mark_unplaced(block);

    int result = a.map_ranks();
    // Reported on failure as well, and 0 when nothing was placed, because highest + 1 wraps.
    if (used_bytes != nullptr)
        *used_bytes = a.highest + 1;
    a.output_name = a.device_name;
    if (result == 0)
    {
        a.finish_cascade();
        a.describe_blocks();
        // The overlap check comes before hand_out, so an image that fails it is still owned by `a`
        // and is freed on return.
        result = check_data_overlap(setup->is_option_reg_used());
    }
    if (result == 0)
    {
        a.hand_out(pof_bitfields);
        return true;
    }
    if (result == 1)
    {
        if (cant_fit != nullptr)
            *cant_fit = true;
        pgmio_flash_mapping_report_cant_fit(setup, a.device_name);
    }
    return false;
}

// Answers 0 when the page suits the first device of its chain, 1 when an address lies beyond that
// device's reach and 5 when a range crosses a die. A page without a chain or device passes
// unchecked. On the way it collects the lowest page and the boot page for the cascade header.
int PGMIO_ASC_MAPPING::check_page_reach(PGMIO_CCF* setup, unsigned page, const std::vector<std::uint32_t>& address_info,
                                        unsigned die_count, std::uint32_t& lowest_page, std::uint32_t& boot_address,
                                        bool& boot_found)
{
    const std::vector<PGM_CHAIN_ELEMENT*> chain = setup->get_device_chain(0, page);
    if (chain.empty() || chain.front()->get_device() == nullptr)
        return 0;
    const ZUR_UROICE* fpga = chain.front()->get_device();
    std::uint64_t supported = fpga->get_info() != nullptr ? fpga->get_info()->supported_max_cascaded_asc_count : 0;
    // A device that states no cascade limit is taken to reach one flash.
    if (supported == 0)
        supported = 1;
    const std::uint64_t flash_bytes = get_pcf_file_info()->get_device_bit_count() / 8;
    PGMIO_ASSERT((address_info.size() % 2) == 0);
    if (address_info.empty())
        return 0;
    // Addresses must fall within the first `supported` flashes: with one flash of 0x2000000 bytes,
    // 0x1FFFFFF passes and 0x2000000 fails.
    for (std::uint32_t v : address_info)
        if (v >= supported * flash_bytes)
        {
            // Shifting bytes right by 17 gives megabits, so 0x2000000 bytes show as 256; the mask
            // drops the lowest three bits.
            pgmio_ccf_prompt(msg_OPGMIO_EXCEED_SUPPORTED_ADDRESS_RANGE(
                fpga->get_name(), std::to_string(((flash_bytes >> 17) & 0x7FF8u))));
            return 1;
        }
    if (die_count > 1 && supported == 1)
    {
        const std::uint64_t die_bytes = flash_bytes / die_count;
        // First and last byte must divide to the same die. With two dies of 0x2000000 bytes,
        // 0x1FFFF00 to 0x20000FF falls on dies 0 and 1 and is refused. The zero test guards the
        // division.
        for (std::size_t i = 0; die_bytes != 0 && i < address_info.size(); i += 2)
            if (address_info[i] / die_bytes != address_info[i + 1] / die_bytes)
            {
                pgmio_ccf_prompt(msg_OPGMIO_ADDRESS_ACROSS_DIE(fpga->get_name()));
                return 5;
            }
        return 0;
    }
    if (supported >= 2)
    {
        const std::uint32_t low = *std::min_element(address_info.begin(), address_info.end());
        lowest_page = std::min(lowest_page, low);
        // Only the first page whose user name matches the boot page sets the address; later
        // matches are passed over.
        if (!boot_found && setup->get_page_user_name(page) == setup->get_boot_page())
        {
            boot_address = low;
            boot_found = true;
        }
    }
    return 0;
}

// Shifts the first 256 bits, the 32 header bytes, up by n_bits and puts ones in front of them.
// Nothing happens for 0 bits or when the shifted header would not fit the image.
void PGMIO_ASC_MAPPING::apply_front_padding(unsigned char* image, std::uint32_t image_bytes, std::uint32_t n_bits)
{
    if (n_bits == 0)
        return;
    // Rounded up to whole bytes: a shift of 4 bits gives (4 + 256 + 7) / 8 = 33. That many bytes
    // at the front are rewritten as a whole.
    const std::uint64_t n_bytes = (std::uint64_t(n_bits) + 256 + 7) / 8;
    if (n_bytes > image_bytes)
        return;
    std::vector<unsigned char> moved(n_bytes, 0xFF);
    // The new buffer starts as all ones, so only zero bits need carrying over: with n_bits 8, a
    // zero in bit 0 clears bit 0 of byte 1. A separate buffer is needed because source and target
    // overlap.
    for (std::uint64_t i = 0; i < 256; ++i)
        if (((image[i / 8] >> (i % 8)) & 1) == 0)
        {
            const std::uint64_t to = n_bits + i;
            moved[to / 8] &= static_cast<unsigned char>(~(1u << (to % 8)));
        }
    std::memcpy(image, moved.data(), n_bytes);
}
