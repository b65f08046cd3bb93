// On-chip configuration flash: configuration pages with their image headers, inserted memory
// files, the user flash with its gap, the internal configuration bits, and the update image of
// a dual-image device.
#include "pgmio_internal_configuration_mapping.h"

#include "asherbyl.h"
#include "fio.h"
#include "msg.h"
#include "pgm_chain_element.h"
#include "pgmio_bitfield.h"
#include "pgmio_ccf.h"
#include "pgmio_ccf_precheck_internal.h"
#include "pgmio_debug_print.h"
#include "pgmio_flash_mapping_internal.h"
#include "pgmio_hex_reader.h"
#include "pgmio_icb_settings.h"
#include "pgmio_image_sources.h"
#include "pgmio_mif_reader.h"
#include "pgmio_msg.h"
#include "pgmio_options.h"
#include "pgmio_pcf_info_export.h"
#include "pgmio_pofio.h"
#include "vessick_internal_error.h"
#include "zur_uroice.h"
#include "zur_uroice_index.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>

namespace
{
typedef PGMIO_INTERNAL_CONFIGURATION_MAPPING::REGION REGION;

constexpr int FAMILY_QUILLSTOKE = 61;
// These values select an entry of the device's sector table through sector(); a sector the device
// lacks is recognised below by a size of 0.
constexpr unsigned SECTOR_UFM1 = 1;
constexpr unsigned SECTOR_UFM0 = 2;
constexpr unsigned SECTOR_CFM2 = 3;
constexpr unsigned SECTOR_CFM1 = 4;
constexpr unsigned SECTOR_CFM0 = 5;
constexpr unsigned SECTOR_ICB = 6;
// Fetched through the same lookup as the sectors, but here only the size counts: it is the number
// of bits in a flash word, and its address is not used.
constexpr unsigned SECTOR_FLASH_WIDTH = 8;
// The mode decides how many CFM sectors the configuration takes. Mode 15 uses CFM1 and CFM0, modes
// 16 and 18 add CFM2, mode 17 uses CFM0 alone, and mode 19 puts one image in CFM0 and another in
// CFM2 with CFM1.
constexpr unsigned PGMIO_SINGLE_INTERNAL_IMAGE = 15;
constexpr unsigned PGMIO_SINGLE_INTERNAL_IMAGE_WITH_ERAM = 16;
constexpr unsigned PGMIO_SINGLE_COMP_INTERNAL_IMAGE = 17;
constexpr unsigned PGMIO_SINGLE_COMP_INTERNAL_IMAGE_WITH_ERAM = 18;
constexpr unsigned PGMIO_DUAL_COMP_INTERNAL_IMAGES = 19;
// The sum is 76 words of 32 bits, so 2432 bits or 304 bytes. write_page demands strictly more than
// this, which also guarantees that the 16-byte header falls within the page's own data.
constexpr std::uint64_t MIN_PAGE_BITS = (32 + 1 + 38 + 1 + 4) * 32;
constexpr unsigned HEADER_BYTES = 16;
// User flash and inserted memory files are laid out in 32-bit words whatever the flash word width
// is; only configuration pages use that width.
constexpr unsigned USER_WORD_BITS = 32;
// Being the largest 32-bit value, it loses every "lower address" comparison in add(), so the first
// real sector sets the address of the region.
constexpr std::uint32_t INTERNAL_CONFIGURATION_MAPPING_NONE = 0xFFFFFFFFu;

struct SECTOR
{
    unsigned size = 0;
    unsigned address = INTERNAL_CONFIGURATION_MAPPING_NONE;
};

// Starts from size 0 and no address, the two values with which callers recognise an absent sector.
SECTOR sector(const PGMIO_INTERNAL_FLASH_CONSTANTS* constants, unsigned kind)
{
    SECTOR s;
    constants->get_block_info(kind, s.size, s.address);
    return s;
}

// Sums the sizes and keeps the lowest address, whatever order the sectors are added in. The result
// describes one unbroken run of bytes only where the sectors adjoin; for user flash,
// get_ufm_region reports an interruption separately as a gap.
void add(REGION& region, const SECTOR& s)
{
    // An absent sector must not take part in the address comparison either, so it is skipped
    // whole.
    if (s.size == 0)
        return;
    region.bits += s.size;
    if (s.address < region.address)
        region.address = s.address;
}

// Data bit k goes to bit width - 1 - (k mod width) of the little-endian word k / width; only
// 0 bits are written into the erased image.
void write_words(unsigned char* target, const unsigned char* data, std::uint64_t n_bits, unsigned width)
{
    for (std::uint64_t k = 0; k < n_bits; ++k)
    {
        // A 1 bit is already present in erased flash. Writing over bytes that are not erased would
        // merge old and new data, so the target has to be all ones beforehand.
        if (((data[k / 8] >> (k % 8)) & 1u) != 0)
            continue;
        // With a width of 32, data bit 0 lands on bit 31 of the word, which is bit 7 of byte 3,
        // and data bit 31 lands on bit 0 of byte 0. A partial last word fills its highest bytes
        // first: of 40 bits, the last 8 go to byte 7, so the target needs room for that word in
        // full.
        const std::uint64_t bit = (k / width) * width + (width - 1 - (k % width));
        target[bit / 8] &= static_cast<unsigned char>(~(1u << (bit % 8)));
    }
}

// The block is allocated here and handed on by the caller to a block list. Used bits start equal
// to the size; write_page and create_update_image later enlarge only the size, and copy_block_info
// replaces the used count with that of its source.
PGMIO_LOGICAL_ADDR_DATA* descriptor(const std::string& name, std::uint32_t address, std::uint32_t bits)
{
    auto* block = new PGMIO_LOGICAL_ADDR_DATA();
    block->set_name(name);
    block->set_page_start_address(address);
    block->set_descriptor_size(bits);
    block->set_n_bits_used(bits);
    return block;
}

// The region of a sector table entry must be whole bytes inside the image.
void check_region(std::uint64_t bits, std::uint32_t address, std::uint64_t byte_count)
{
    // Must run before the region is written, since write_words and the copies into the image do no
    // bounds checks of their own.
    if (!(bits != 0 && address != INTERNAL_CONFIGURATION_MAPPING_NONE && (bits % 8) == 0))
        PGMIO_INTERNAL_ERROR("block_bit_size != 0 && block_addr != UINT(-1) && ((block_bit_size % 8) == 0)");
    if (!(address < byte_count))
        PGMIO_INTERNAL_ERROR("block_addr < byte_count");
    // The sum is taken in 64 bits, so a region near the top of the 32-bit address range cannot
    // wrap round and pass.
    if (!(address + bits / 8 <= byte_count))
        PGMIO_INTERNAL_ERROR("(block_addr + (block_bit_size/8)) <= byte_count");
}

// Returns null for a page without devices; the callers treat that as a broken invariant and not as
// a user error.
PGM_CHAIN_ELEMENT* first_element(PGMIO_CCF* setup, unsigned page)
{
    const std::vector<PGM_CHAIN_ELEMENT*> chain = setup->get_device_chain(0, page);
    return chain.empty() ? nullptr : chain.front();
}

std::string hex_address(std::uint64_t address)
{
    char buf[24];
    std::snprintf(buf, sizeof buf, "0x%08X", unsigned(address));
    return buf;
}

}  // namespace

// The configuration device of the setup and its constant set for programmer object files.
struct PGMIO_INTERNAL_CONFIGURATION_MAPPING::TARGET
{
    // The pointers are borrowed from the device database and are not released here.
    const ZUR_UROICE* device = nullptr;
    const PGMIO_PCF_FILE_INFO* pcf = nullptr;
    const PGMIO_INTERNAL_FLASH_CONSTANTS* flash = nullptr;
    // find_target accepts only a multiple of 8, so dividing by 8 gives the exact byte count of the
    // image.
    std::uint64_t bit_count = 0;
    std::string name;
};

namespace
{
typedef PGMIO_INTERNAL_CONFIGURATION_MAPPING::TARGET TARGET;

// Only an unknown device name is a user error, answered with a message and false. Once the device
// is found, missing constants are internal errors, so a true result means that device, pcf and
// flash are all set.
bool find_target(PGMIO_CCF* setup, TARGET& target)
{
    target.name = setup->get_file_options()->get_configuration_eprom();
    target.device = ZUR_UROICE_INDEX::lookup_device(target.name);
    if (target.device == nullptr)
    {
        std::unique_ptr<MSG_E> message(msg_EPGMIO_UNSUPPORTED_DEVICE(target.name));
        message->post();
        return false;
    }
    if (!pgmio_device_has_pcf_info(*target.device))
        PGMIO_INTERNAL_ERROR("device->get_pcf_info() != NULL");
    const std::vector<PGMIO_PCF_FILE_INFO*>* list = pgmio_device_pcf_file_info(*target.device);
    const unsigned index = pgmio_select_pcf_tree(target.device->get_family_type(), "pof");
    // A missing list and an index past its end both become null here, so that the one check below
    // covers both.
    target.pcf = list != nullptr && index < list->size() ? (*list)[index] : nullptr;
    if (target.pcf == nullptr)
        PGMIO_INTERNAL_ERROR("pcf != NULL");
    target.bit_count = target.pcf->get_device_bit_count();
    if ((target.bit_count % 8) != 0)
        PGMIO_INTERNAL_ERROR("(bit_count % 8) == 0");
    target.flash = target.pcf->get_internal_flash_constants();
    if (target.flash == nullptr)
        PGMIO_INTERNAL_ERROR("flash_constant != NULL");
    return true;
}

// For these dies get_ufm_region reports the CFM2 sector as a gap in the user flash. Dies 695, 698,
// 703 and 704 are also in the list without UFM1, so both rules apply to them.
bool gap_die(int die)
{
    static const int dies[] = {689, 692, 695, 698, 701, 702, 703, 704, 706, 709, 712, 715, 718, 721, 724, 727, 729};
    return std::find(std::begin(dies), std::end(dies), die) != std::end(dies);
}

bool die_without_ufm1(int die)
{
    return (die >= 694 && die <= 699) || die == 703 || die == 704;
}

// The caller may pass no flag; the message is posted either way.
void report_cant_fit(PGMIO_CCF* setup, bool* cant_fit, const std::string& area)
{
    if (cant_fit != nullptr)
        *cant_fit = true;
    pgmio_flash_mapping_report_cant_fit(setup, area);
}
}  // namespace

PGMIO_INTERNAL_CONFIGURATION_MAPPING::PGMIO_INTERNAL_CONFIGURATION_MAPPING() = default;

PGMIO_INTERNAL_CONFIGURATION_MAPPING::PGMIO_INTERNAL_CONFIGURATION_MAPPING(const PGMIO_PCF_FILE_INFO* pcf)
    : PGMIO_FLASH_MAPPING(pcf)
{
}

PGMIO_INTERNAL_CONFIGURATION_MAPPING::~PGMIO_INTERNAL_CONFIGURATION_MAPPING() = default;

// The 16 bytes interleave two sequences: even bytes 0 to 10 hold the six letters, odd bytes 1 to
// 15 hold the eight backup bytes, and even bytes 12 and 14 hold the checksum. Thus 'G' is at byte
// 2 and backup[1] at byte 3.
void PGMIO_INTERNAL_CONFIGURATION_MAPPING::fill_image_header(unsigned char* header, const unsigned char* backup)
{
    static const char letters[] = {'P', 'G', 'M', 'I', 'C', 'B'};
    for (unsigned i = 0; i < 6; ++i)
        header[2 * i] = static_cast<unsigned char>(letters[i]);
    for (unsigned i = 0; i < 8; ++i)
        header[2 * i + 1] = backup[i];
    unsigned short crc = 0xFFFF;
    // The checksum runs over the 14 other bytes in ascending order, each call continuing from the
    // previous value. Bytes 12 and 14 have to be left out because they receive the result and
    // FULL_IMAGE's header buffer is not initialised.
    for (unsigned i = 0; i < HEADER_BYTES; ++i)
        if (i != 12 && i != 14)
            crc = ASHERBYL::calculate_crc16(header + i, 0, 8, crc, 0xA001);
    // The low half comes first: a checksum of 0x1234 gives 0x34 in byte 12 and 0x12 in byte 14.
    header[12] = static_cast<unsigned char>(crc & 0xFF);
    header[14] = static_cast<unsigned char>(crc >> 8);
}

// Finds where a page goes by adding the sectors that the mode grants it. Sectors the device lacks
// add nothing, so in mode 15 a device without CFM1 gets a region of CFM0 alone.
PGMIO_INTERNAL_CONFIGURATION_MAPPING::REGION
PGMIO_INTERNAL_CONFIGURATION_MAPPING::get_page_region(const PGMIO_PCF_FILE_INFO* pcf, int family, unsigned mode,
                                                      unsigned page)
{
    if (family != FAMILY_QUILLSTOKE)
        PGMIO_INTERNAL_ERROR("Unsupport family for internal configuration mapping");
    const PGMIO_INTERNAL_FLASH_CONSTANTS* flash = pcf->get_internal_flash_constants();
    PGMIO_ASSERT(flash != NULL);
    REGION region;
    switch (mode)
    {
    case PGMIO_SINGLE_INTERNAL_IMAGE:
    case PGMIO_SINGLE_INTERNAL_IMAGE_WITH_ERAM:
    case PGMIO_SINGLE_COMP_INTERNAL_IMAGE:
    case PGMIO_SINGLE_COMP_INTERNAL_IMAGE_WITH_ERAM:
        // All four single-image modes hold exactly one page, so another index means that the setup
        // and the mode disagree.
        if (page != 0)
            PGMIO_INTERNAL_ERROR("page_index == 0");
        // The modes with ERAM extend the page into CFM2. In the modes without it, get_ufm_region
        // gives CFM2 to the user flash, so the two functions have to be changed together.
        if (mode == PGMIO_SINGLE_INTERNAL_IMAGE_WITH_ERAM || mode == PGMIO_SINGLE_COMP_INTERNAL_IMAGE_WITH_ERAM)
            add(region, sector(flash, SECTOR_CFM2));
        if (mode != PGMIO_SINGLE_COMP_INTERNAL_IMAGE)
            add(region, sector(flash, SECTOR_CFM1));
        add(region, sector(flash, SECTOR_CFM0));
        break;
    case PGMIO_DUAL_COMP_INTERNAL_IMAGES:
        // In the dual mode the first image stays in CFM0 and the second takes CFM2 and CFM1
        // together; create_update_image depends on this same split.
        if (page == 0)
            add(region, sector(flash, SECTOR_CFM0));
        else if (page == 1)
        {
            add(region, sector(flash, SECTOR_CFM2));
            add(region, sector(flash, SECTOR_CFM1));
        }
        else
            PGMIO_INTERNAL_ERROR("Unsupport page for internal configuration mapping");
        break;
    default: PGMIO_INTERNAL_ERROR("Unsupport configuration scheme for internal configuration mapping");
    }
    return region;
}

// Collects the UFM sectors and the CFM sectors which the mode leaves free. Modes 16, 18 and 19
// leave none, so there the region is UFM only.
void PGMIO_INTERNAL_CONFIGURATION_MAPPING::get_ufm_region(const PGMIO_PCF_FILE_INFO* pcf, int family, int die,
                                                          unsigned mode, REGION& region, REGION& gap)
{
    if (family != FAMILY_QUILLSTOKE)
        PGMIO_INTERNAL_ERROR("Unsupport family for internal configuration mapping");
    const PGMIO_INTERNAL_FLASH_CONSTANTS* flash = pcf->get_internal_flash_constants();
    PGMIO_ASSERT(flash != NULL);
    // Both results are reset because add() accumulates into whatever it is given.
    region = REGION();
    gap = REGION();
    if (!die_without_ufm1(die))
        add(region, sector(flash, SECTOR_UFM1));
    add(region, sector(flash, SECTOR_UFM0));
    // This mirrors get_page_region: mode 15 releases CFM2, and mode 17 releases both CFM2 and
    // CFM1.
    if (mode == PGMIO_SINGLE_INTERNAL_IMAGE || mode == PGMIO_SINGLE_COMP_INTERNAL_IMAGE)
        add(region, sector(flash, SECTOR_CFM2));
    if (mode == PGMIO_SINGLE_COMP_INTERNAL_IMAGE)
        add(region, sector(flash, SECTOR_CFM1));
    // The gap depends on the die and not on the mode. It is only a candidate: write_user_flash
    // steps over it when the data reach beyond its start and ignores it otherwise.
    if (gap_die(die))
    {
        const SECTOR cfm2 = sector(flash, SECTOR_CFM2);
        gap.bits = cfm2.size;
        // Without a CFM2 sector the gap has 0 bits, which callers read as no gap.
        gap.address = cfm2.size != 0 ? cfm2.address : INTERNAL_CONFIGURATION_MAPPING_NONE;
    }
    else if (die == 700)
    {
        // These are 81920 bits, or 10240 bytes, from byte 8192, so the gap covers bytes 8192 to
        // 18431 and user data resume at 18432.
        gap.bits = 81920;
        gap.address = 8192;
    }
}

// Reads a HEX or MIF file into bytes where unwritten positions are 0xFF. With wanted_bits set, the
// result is padded to exactly that length; with 0 it is as long as the file's data reach, up to
// limit_bytes. free_bytes serves only the message. Returns 0, 1 when the data are too long, or 3
// when the file cannot be read.
int PGMIO_INTERNAL_CONFIGURATION_MAPPING::read_memory_file(const std::string& path, std::uint64_t wanted_bits,
                                                           std::uint64_t limit_bytes, const std::string& section,
                                                           std::uint64_t free_bytes, std::vector<unsigned char>& data)
{
    FIO_PATH file(path);
    const FIO_EXTENSION_TYPE type = fio_get_extension_type(file);
    // The number of bytes the file's data reach; refused before anything is allocated when
    // they reach past the space they are read for.
    const std::uint64_t room = wanted_bits != 0 ? (wanted_bits + 7) / 8 : limit_bytes;
    // The message takes int values, so larger counts are capped at 0x7FFFFFFF instead of turning
    // negative. The 1 returned here also makes create_flash_image report that the section does not
    // fit.
    const auto refuse = [&](std::uint64_t n_bytes)
    {
        std::unique_ptr<MSG_E> message(msg_EPGMIO_CANT_FIT_INSERTED_USER_DATA(
            path, int(std::min<std::uint64_t>(n_bytes, 0x7FFFFFFF)), section,
            int(std::min<std::uint64_t>(free_bytes, 0x7FFFFFFF))));
        message->post();
        return 1;
    };
    if (type == FIO_HEX_EXT)
    {
        PGMIO_HEX_READER reader;
        reader.set_file(file);
        if (!reader.read_hex_file(false, false))
            return 3;
        std::uint32_t first = 0;
        std::uint32_t last = 0;
        const std::vector<PGMIO_HEX_RECORD>* records = reader.get_hex_list();
        // A file without data is not an error: it gives an empty result, or a fully erased one
        // when a fixed length was asked for.
        if (records == nullptr || !reader.get_address_span(&first, &last))
        {
            data.clear();
            return wanted_bits != 0 ? (data.assign(room, 0xFF), 0) : 0;
        }
        // The count runs from address 0 and not from the first record: data at 0x100 to 0x1FF need
        // 0x200 bytes, and the first 0x100 stay 0xFF. Widening before adding 1 keeps a last
        // address of 0xFFFFFFFF from wrapping to 0.
        const std::uint64_t n_bytes = std::uint64_t(last) + 1;
        if (n_bytes > room)
            return refuse(n_bytes);
        data.assign(wanted_bits != 0 ? room : n_bytes, 0xFF);
        // Each record is placed at its own address, so holes between records stay erased and a
        // later record overrides an earlier one. The copy has no check of its own and relies on
        // the address span covering the records.
        for (const PGMIO_HEX_RECORD& record : *records)
            if (record.get_byte_size() > 0)
                std::memcpy(data.data() + record.get_start_address(), record.get_data(), record.get_byte_size());
        return 0;
    }
    // Any other extension is replaced by the one for user flash MIF files, so the file that is
    // opened can differ from the one named; the refusal message still shows the path as the caller
    // gave it.
    if (type != FIO_MIF_EXT && type != FIO_UFM_MIF_EXT)
        file.set_extension(FIO_EXTENSION_TYPE_INFO::get_extension_string(FIO_UFM_MIF_EXT));
    PGMIO_MIF_READER reader;
    reader.set_file(file);
    if (!reader.read_mif_file())
        return 3;
    const std::uint64_t n_bits = reader.get_bit_size();
    const std::uint64_t n_bytes = (n_bits + 7) / 8;
    if (n_bytes > room)
        return refuse(n_bytes);
    data.assign(wanted_bits != 0 ? room : n_bytes, 0xFF);
    if (n_bytes > 0 && reader.get_data() != nullptr)
    {
        // Whole bytes are copied at once and the rest bit by bit, so that the padding of the last
        // byte stays 1. With 12 bits, one byte is copied, the loop handles bits 8 to 11, and bits
        // 12 to 15 remain 1.
        std::memcpy(data.data(), reader.get_data(), n_bits / 8);
        for (std::uint64_t k = (n_bits / 8) * 8; k < n_bits; ++k)
            if (((reader.get_data()[k / 8] >> (k % 8)) & 1u) == 0)
                data[k / 8] &= static_cast<unsigned char>(~(1u << (k % 8)));
    }
    return 0;
}

// Gives the target new descriptors of its own, so the listing attached to the image does not share
// blocks with this mapping. The page data are not carried over, only name, address, sizes and user
// data location.
int PGMIO_INTERNAL_CONFIGURATION_MAPPING::copy_block_info(int kind, PGMIO_FLASH_MAPPING* target) const
{
    const BLOCK_LIST* list = list_of(kind);
    if (list == nullptr)
        PGMIO_INTERNAL_ERROR("list != NULL");
    for (const PGMIO_LOGICAL_ADDR_DATA* block : *list)
    {
        PGMIO_LOGICAL_ADDR_DATA* copy = descriptor(block->get_name(), block->get_page_start_address(), block->get_size());
        // descriptor() has set the used bits to the full size, which is wrong for a page smaller
        // than its region, so the real count is restored here.
        copy->set_n_bits_used(block->get_n_bits_used());
        copy->set_user_data(block->get_user_data_address(), block->get_user_data_size());
        target->add_block(kind, copy);
    }
    return 0;
}

// Lists each block with its first and last byte address, both inclusive. It reads only the given
// mapping, so addresses and sizes must be final by then.
std::string PGMIO_INTERNAL_CONFIGURATION_MAPPING::write_flash_map_listing(const PGMIO_FLASH_MAPPING* mapping)
{
    // Chooses tabs by name length to line up the address columns at tab stops of 8: "ICB" gets
    // three, "CFM0" two and "CFM0_DATA" one.
    const auto pad = [](const std::string& name) {
        return name.size() < 4 ? "\t\t\t" : name.size() < 8 ? "\t\t" : "\t";
    };
    std::string text;
    char buf[96];
    for (int kind : {PGMIO_BOTTOM_BOOT, PGMIO_HEX_BLOCK, PGMIO_MAIN_BLOCK, PGMIO_TOP_BOOT})
    {
        for (unsigned n = 0; n < mapping->get_n_pages(kind); ++n)
        {
            const PGMIO_LOGICAL_ADDR_DATA* block = mapping->get_block(kind, n);
            if (block == nullptr)
                PGMIO_INTERNAL_ERROR("block != NULL");
            const std::uint64_t start = block->get_page_start_address();
            text += block->get_name();
            text += pad(block->get_name());
            // The size is in bits and rounded up to bytes: a block at 0x1000 with 0x8000 bits ends
            // at 0x1FFF.
            std::snprintf(buf, sizeof buf, "0x%.8X\t\t\t0x%.8X", unsigned(start),
                          unsigned(start + (std::uint64_t(block->get_size()) + 7) / 8 - 1));
            text += buf;
            // A configuration page is listed with the end of its whole region, followed in
            // parentheses by the last byte its own data use.
            if (kind == PGMIO_MAIN_BLOCK)
            {
                std::snprintf(buf, sizeof buf, " (0x%.8X)",
                              unsigned(start + (std::uint64_t(block->get_n_bits_used()) + 7) / 8 - 1));
                text += buf;
            }
            text += "\n";
            // User data are counted in bytes, unlike the block sizes, and are present only where a
            // memory file with content was inserted into the page.
            if (block->get_user_data_size() != 0)
            {
                const std::string name = block->get_name() + "_DATA";
                std::snprintf(buf, sizeof buf, "0x%.8X\t\t\t0x%.8X\n", block->get_user_data_address(),
                              unsigned(std::uint64_t(block->get_user_data_address()) + block->get_user_data_size() - 1));
                text += name + pad(name) + buf;
            }
        }
    }
    return text;
}

// Attaches a copy of the block descriptors to the image and hands the image to pof_bitfields, so
// it has to come last, after every block has its final address and size. The caller gives up
// ownership of the image by calling this.
bool PGMIO_INTERNAL_CONFIGURATION_MAPPING::finish_image(std::vector<PGMIO_BITFIELD*>& pof_bitfields, PGMIO_CCF* setup,
                                                        PGMIO_BITFIELD* image, const std::string& device_name,
                                                        bool with_option_listing, const PGMIO_PCF_FILE_INFO* pcf)
{
    // Both helper objects stay in smart pointers until they are handed over: the mapping goes to
    // the security bitfield, and that one to the image.
    auto result_mapping = std::make_unique<PGMIO_FLASH_MAPPING>();
    copy_block_info(PGMIO_BOTTOM_BOOT, result_mapping.get());
    copy_block_info(PGMIO_HEX_BLOCK, result_mapping.get());
    copy_block_info(PGMIO_MAIN_BLOCK, result_mapping.get());
    auto sec = std::make_unique<PGMIO_SEC_BITFIELD>(0, false);
    sec->set_device_name(device_name);
    sec->set_flash_mapping(result_mapping.release());
    image->set_sec_bitfield(sec.release());
    image->set_jtag_user_code(setup->get_user_code());
    pof_bitfields.push_back(image);
    // Without an open map file the image is complete already and no listing is made.
    if (m_map_file != nullptr)
    {
        if (image->get_sec_bitfield() == nullptr)
            PGMIO_INTERNAL_ERROR("bitfield->get_sec_bitfield() != NULL");
        append_map_file_text(write_flash_map_listing(image->get_sec_bitfield()->get_flash_mapping()));
        // Only a full image builds its configuration bits from the setup's options. An update
        // image keeps those of the existing programmer file, so listing the setup's options there
        // could contradict the image.
        if (with_option_listing)
            append_map_file_text(write_icb_listing(pcf->get_options_list(), setup->get_internal_configuration_option()));
    }
    return true;
}

// The steps of a full image and what they share: the setup, the target, the image being filled,
// the first (and second) image's element and bitfield, the scheme and the ICB's options.
struct PGMIO_INTERNAL_CONFIGURATION_MAPPING::FULL_IMAGE
{
    FULL_IMAGE(PGMIO_INTERNAL_CONFIGURATION_MAPPING& m, PGMIO_CCF* s, const TARGET& t) : mapping(m), setup(s), target(t) {}

    PGMIO_INTERNAL_CONFIGURATION_MAPPING& mapping;
    PGMIO_CCF* setup;
    const TARGET& target;
    std::uint64_t byte_count = 0;
    unsigned width = 0;
    // Owns the image until create_flash_image releases it to finish_image; a failure on the way
    // frees it, with pof_bitfields left untouched.
    std::unique_ptr<PGMIO_BITFIELD> image;
    // Points into the image's own buffer and is valid only as long as the image exists.
    unsigned char* data = nullptr;
    PGM_CHAIN_ELEMENT* element = nullptr;
    // Set only for a setup of two pages, and it must be set before icb_key and take_clamp_vector,
    // which both look at it.
    PGM_CHAIN_ELEMENT* element2 = nullptr;
    const PGMIO_BITFIELD* sof = nullptr;
    unsigned mode = 0;
    int family = 0;
    const DSET_QX_DEV_OPTIONS_INFO* icd = nullptr;
    // Filled by write_icb and copied into each page by write_page, so the bits have to be written
    // before the first page.
    unsigned char header[HEADER_BYTES];
    // Names the section being worked on, so that create_flash_image can say which one did not fit.
    std::string page_name;
    // Both gap values stay 0 unless the user flash really had to be split.
    std::uint32_t gap_address = 0;
    std::uint32_t gap_size = 0;

    void check_sources();
    const unsigned char* icb_key() const;
    void take_clamp_vector();
    void write_icb(const unsigned char* key);
    int write_page(unsigned u);
    int write_user_flash();
};

// Step: the first image's element, its bitfield and scheme, the family and the ICB's options, each
// of the target's die and family.
void PGMIO_INTERNAL_CONFIGURATION_MAPPING::FULL_IMAGE::check_sources()
{
    element = first_element(setup, 0);
    if (element == nullptr)
        PGMIO_INTERNAL_ERROR("element != NULL");
    sof = element->get_bitfield();
    if (sof == nullptr)
        PGMIO_INTERNAL_ERROR("sof_bitfield != NULL");
    // The first image alone decides the mode for the whole flash, including how the second page
    // and the user flash are placed.
    mode = static_cast<unsigned>(sof->get_prog_mode());
    if (element->get_device() == nullptr || target.device->get_die_type() != element->get_device()->get_die_type())
        PGMIO_INTERNAL_ERROR("device->get_die_type() == element->get_device()->get_die_type()");
    family = static_cast<int>(target.device->get_family_type());
    if (family != FAMILY_QUILLSTOKE)
        PGMIO_INTERNAL_ERROR("Unsupport family for internal configuration mapping");
    icd = setup->get_internal_configuration_option();
    if (icd == nullptr)
        PGMIO_INTERNAL_ERROR("internal_configuration_option != NULL");
}

// The key the ICB carries: that of the image that encrypts, when the hidden switch asks for it.
const unsigned char* PGMIO_INTERNAL_CONFIGURATION_MAPPING::FULL_IMAGE::icb_key() const
{
    // With the switch off, the bits carry no key even if an image is encrypted.
    if (!ASHERBYL_INI::get_encrypted_boolean(1, false))
        return nullptr;
    // The first image has precedence when both encrypt; the second is asked only if it exists.
    PGM_CHAIN_ELEMENT* owner =
        element->encrypt_bitstream() ? element : (element2 != nullptr && element2->encrypt_bitstream() ? element2 : nullptr);
    if (owner == nullptr)
        return nullptr;
    const unsigned char* key = owner->get_key(PGM_AES_KEY_TYPE(0));
    if (key == nullptr)
        PGMIO_INTERNAL_ERROR("key != NULL");
    return key;
}

// Step: the clamp vector of the in-system programming source image, the secondary one's when it
// has one and the initial has none or the options choose it.
void PGMIO_INTERNAL_CONFIGURATION_MAPPING::FULL_IMAGE::take_clamp_vector()
{
    const std::vector<std::string>* clamp = nullptr;
    if (element2 != nullptr)
    {
        const PGMIO_BITFIELD* sof2 = element2->get_bitfield();
        if (sof2 == nullptr)
            PGMIO_INTERNAL_ERROR("sof2_bitfield != NULL");
        // The second image wins if it has a vector and either the first has none or the options
        // ask for it. Asking for it is not enough: if its vector is empty, the choice falls back
        // to the first image below.
        if (!sof2->get_clamp_vector()->empty() && (sof->get_clamp_vector()->empty() || icd->m_isp_source))
        {
            pgmio_post_message(msg_IPGMIO_ISP_SOURCE_IMAGE("secondary"));
            clamp = sof2->get_clamp_vector();
        }
    }
    if (clamp == nullptr && !sof->get_clamp_vector()->empty())
    {
        pgmio_post_message(msg_IPGMIO_ISP_SOURCE_IMAGE("initial"));
        clamp = sof->get_clamp_vector();
    }
    // With no vector in either image, the image's clamp vector is not set at all, and no source
    // message has been posted.
    if (clamp == nullptr)
        return;
    std::string joined;
    // The entries are joined with semicolons, so "a" and "b" become "a;b".
    for (const std::string& entry : *clamp)
        joined += (joined.empty() ? "" : ";") + entry;
    image->set_clamp_vector(joined);
}

// Step: the internal configuration bits (a device without CFM1 holds one image only) and the
// image header that carries their backup.
void PGMIO_INTERNAL_CONFIGURATION_MAPPING::FULL_IMAGE::write_icb(const unsigned char* key)
{
    const SECTOR icb = sector(target.flash, SECTOR_ICB);
    const SECTOR cfm1 = sector(target.flash, SECTOR_CFM1);
    const SECTOR cfm2 = sector(target.flash, SECTOR_CFM2);
    // A device without CFM1 must lack CFM2 as well, and then modes 16, 18 and 19 are impossible
    // because each of them places configuration data in those sectors.
    if (cfm1.size == 0)
    {
        if (!(cfm1.size == cfm2.size && cfm1.address == cfm2.address))
            PGMIO_INTERNAL_ERROR("cfm1_block_size == cfm2_block_size && cfm1_block_addr == cfm2_block_addr");
        if (mode == PGMIO_SINGLE_INTERNAL_IMAGE_WITH_ERAM || mode == PGMIO_SINGLE_COMP_INTERNAL_IMAGE_WITH_ERAM ||
            mode == PGMIO_DUAL_COMP_INTERNAL_IMAGES)
            PGMIO_INTERNAL_ERROR("mode != PGMIO_SINGLE_INTERNAL_IMAGE_WITH_ERAM && mode != "
                                 "PGMIO_SINGLE_COMP_INTERNAL_IMAGE_WITH_ERAM && mode != PGMIO_DUAL_COMP_INTERNAL_IMAGES");
        if (cfm1.address != INTERNAL_CONFIGURATION_MAPPING_NONE)
            PGMIO_INTERNAL_ERROR("cfm1_block_addr == UINT(-1)");
    }
    unsigned char backup[8] = {0xFF, 0, 0, 0, 0, 0, 0, 0};
    // Writes straight into the image at the ICB address, whose range create_flash_image has
    // checked before. The backup bytes it fills are the input of the header, which fixes the order
    // of these two calls.
    build_icb_settings(data + icb.address, mode, target.pcf->get_options_list(), icd, backup, key, cfm1.size == 0);
    fill_image_header(header, backup);
}

// Step: configuration page u in its region, with the header and the memory file the options
// insert into it.  0, 1 when it does not fit, or the memory file's failure.
int PGMIO_INTERNAL_CONFIGURATION_MAPPING::FULL_IMAGE::write_page(unsigned u)
{
    PGMIO_LOGICAL_ADDR_DATA* block = mapping.get_block(PGMIO_MAIN_BLOCK, u);
    page_name = block->get_name();
    const REGION region = get_page_region(target.pcf, family, mode, u);
    check_region(region.bits, region.address, byte_count);
    // Read now because the block's size is replaced by that of the whole region at the end of this
    // step.
    const std::uint64_t d = block->get_size();
    if (!(d > MIN_PAGE_BITS))
        PGMIO_INTERNAL_ERROR("page_bit_size > ((32 + 1 + 38 + 1 + 4) * 32)");
    PGMIO_ASSERT(block->get_data() != NULL);
    std::string insert_path;
    std::uint64_t insert_address = 0;
    // The sector name of the page selects the memory file and its address; a page with any other
    // name gets no inserted file.
    if (page_name == "CFM0")
    {
        insert_path = icd->m_cfm0_filepath;
        insert_address = icd->m_cfm0_file_start_addr;
    }
    else if (page_name == "CFM1")
    {
        insert_path = icd->m_cfm1_filepath;
        insert_address = icd->m_cfm1_file_start_addr;
    }
    const std::uint64_t a = region.address;
    // Both ends are inclusive byte addresses. With a = 0x2000 and d = 0x8000 bits, the page data
    // end at 0x2FFF.
    const std::uint64_t data_end = a + (d + 7) / 8 - 1;
    const std::uint64_t region_end = a + region.bits / 8 - 1;
    // An insert address of 0 means that none was requested. Otherwise it is an address in the
    // device, not an offset into the page, and it is checked even when no file is named. The
    // result 6 keeps create_flash_image from adding its own message.
    if (insert_address != 0 && region_end < insert_address)
    {
        std::unique_ptr<MSG_E> message(
            msg_EPGMIO_REQUESTED_ADDR_EXCEED(page_name, hex_address(insert_address), hex_address(region_end)));
        message->post();
        return 6;
    }
    // The first address that can be used is the one after the last byte of page data.
    if (insert_address != 0 && data_end >= insert_address)
    {
        std::unique_ptr<MSG_E> message(
            msg_EPGMIO_REQUESTED_ADDR_OVERLAP(page_name, hex_address(insert_address), hex_address(data_end)));
        message->post();
        return 6;
    }
    std::vector<unsigned char> inserted;
    std::uint64_t insert_bit = 0;
    if (!insert_path.empty())
    {
        // With a requested address, the bytes between page data and file count as lost. In a
        // region from 0x2000 to 0x9FFF with data up to 0x2FFF and a file at 0x4000, 0x1000 of the
        // 0x8000 bytes are data and 0x1000 are skipped, which leaves 0x6000 for the file.
        const std::int64_t gap_bits = insert_address != 0 ? std::int64_t(insert_address - data_end - 1) * 8 : 0;
        // Signed arithmetic is needed here: page data larger than the region make the value
        // negative, which the next line turns into no room at all.
        const std::int64_t free_bits = std::int64_t(region.bits) - gap_bits - std::int64_t(d);
        const std::uint64_t free_bytes = free_bits > 0 ? std::uint64_t(free_bits + 7) / 8 : 0;
        const int result = read_memory_file(insert_path, 0, free_bytes, page_name, free_bytes, inserted);
        if (result != 0)
            return result;
        const std::uint64_t n = inserted.size();
        // Without a requested address the file goes to the end of the region, moved down to the
        // start of a flash word. With a region ending before 0xA000, 10 bytes and a width of 64,
        // 0x9FF6 becomes 0x9FF0.
        insert_bit = insert_address != 0 ? insert_address * 8 : ((a + region.bits / 8 - n) * 8) / width * width;
        // Records the place for the map listing, which shows it on a line of its own.
        block->set_user_data(std::uint32_t(insert_bit / 8), std::uint32_t(n));
    }
    if (d > region.bits)
        return 1;
    write_words(data + a, block->get_data(), d, width);
    // The header replaces the first 16 bytes and so must follow the page data; written earlier, it
    // would be altered by the bits that write_words clears. It is copied byte for byte, without
    // the bit reversal inside words.
    std::memcpy(data + a, header, HEADER_BYTES);
    if (!inserted.empty())
    {
        // Reversed in 32-bit words even though the page around it uses the wider flash word; both
        // possible widths are multiples of 32.
        write_words(data + insert_bit / 8, inserted.data(), inserted.size() * 8, USER_WORD_BITS);
        pgmio_debug_print("Insert file %s to %s section.", insert_path.c_str(), page_name.c_str());
    }
    // From here on the block describes the whole region. The used bit count is left alone, and the
    // listing shows it beside the region's end.
    block->set_page_start_address(std::uint32_t(a));
    block->set_size(std::uint32_t(region.bits));
    return 0;
}

// Step: the user flash, from the image the options choose or from a memory file, written around
// the gap of its region.  0, or the memory file's failure.
int PGMIO_INTERNAL_CONFIGURATION_MAPPING::FULL_IMAGE::write_user_flash()
{
    page_name = "UFM";
    const PGMIO_BITFIELD* ufm_image = sof;
    // Source 1 takes the second image and source 2 a memory file; any other value, or source 1
    // without a second image, uses the first image.
    if (icd->m_ufm_source == 1 && element2 != nullptr)
    {
        if (element2->get_device() == nullptr || element2->get_device()->get_die_type() != target.device->get_die_type())
            PGMIO_INTERNAL_ERROR("element->get_device()->get_die_type() == device->get_die_type()");
        const PGMIO_BITFIELD* sof2 = element2->get_bitfield();
        if (sof2 == nullptr)
            PGMIO_INTERNAL_ERROR("sof_bitfield != NULL");
        // The second image may stand in for the first only if both describe user flash of the same
        // size.
        if (sof2->get_unvm_bit_size() != sof->get_unvm_bit_size())
            PGMIO_INTERNAL_ERROR("sof_bitfield->get_unvm_bit_size() == page_bit_size");
        if (sof2->get_unvm_available_bit_size() != sof->get_unvm_available_bit_size())
            PGMIO_INTERNAL_ERROR("sof_bitfield->get_unvm_available_bit_size() == unvm_available_bit_size");
        ufm_image = sof2;
    }
    const std::uint64_t p = ufm_image->get_unvm_bit_size();
    const std::uint64_t v = ufm_image->get_unvm_available_bit_size();
    const unsigned char* source = ufm_image->get_unvm_base_address();
    // Declared at this level because source may point into it until the data have been written.
    std::vector<unsigned char> file;
    if (icd->m_ufm_source == 2 && !icd->m_ufm_filepath.empty())
    {
        // Asking for v bits pads a shorter file with 0xFF to the full length, so the writes below
        // can read v bits from either kind of source. If v is 0, the limit of 0 refuses a file
        // with any data.
        const int result = read_memory_file(icd->m_ufm_filepath, v, 0, page_name, v / 8, file);
        if (result != 0)
            return result;
        source = file.data();
    }
    REGION region;
    REGION gap;
    get_ufm_region(target.pcf, family, static_cast<int>(target.device->get_die_type()), mode, region, gap);
    if ((p % 8) != 0)
        PGMIO_INTERNAL_ERROR("(page_bit_size % 8) == 0");
    if ((v % 32) != 0)
        PGMIO_INTERNAL_ERROR("(unvm_available_bit_size % 32) == 0");
    if (v > p)
        PGMIO_INTERNAL_ERROR("unvm_available_bit_size <= page_bit_size");
    if (v > region.bits)
        PGMIO_INTERNAL_ERROR("unvm_available_bit_size <= block_bit_size");
    PGMIO_ASSERT(v == 0 || source != NULL);
    const std::uint64_t a = region.address;
    bool split = false;
    if (gap.bits != 0)
    {
        if ((gap.bits % 32) != 0)
            PGMIO_INTERNAL_ERROR("(gap_bit_size % 32) == 0");
        // The gap has to lie after the start of the region, since the first piece of data is what
        // fits between the two.
        if (!(gap.address != 0 && gap.address != INTERNAL_CONFIGURATION_MAPPING_NONE && gap.address > a))
            PGMIO_INTERNAL_ERROR("gap_addr != 0 && gap_addr != UINT(-1) && gap_addr > block_addr");
        // Data ending at or before the gap are written in one piece.
        split = a + v / 8 > gap.address;
    }
    // For split data this covers only the piece before the gap; the piece after it is checked
    // separately below.
    if (v > 0)
        check_region(split ? (gap.address - a) * 8 : v, std::uint32_t(a), byte_count);
    if (split)
    {
        // For 12288 bytes from address 0 and a gap of 10240 bytes at 8192, the first piece is
        // 65536 bits and the remaining 4096 bytes go to address 18432. The source is continuous;
        // only the target skips the gap.
        const std::uint64_t first_bits = (gap.address - a) * 8;
        const std::uint64_t rest_at = std::uint64_t(gap.address) + gap.bits / 8;
        if (rest_at + (v - first_bits) / 8 > byte_count)
            PGMIO_INTERNAL_ERROR("(block_addr + (block_bit_size/8)) <= byte_count");
        write_words(data + a, source, first_bits, USER_WORD_BITS);
        write_words(data + rest_at, source + first_bits / 8, v - first_bits, USER_WORD_BITS);
        gap_address = gap.address;
        gap_size = std::uint32_t(gap.bits / 8);
    }
    else if (v > 0)
        write_words(data + a, source, v, USER_WORD_BITS);
    // A split block includes the gap in its size so that its listed end is right: 98304 data bits
    // and 81920 gap bits make 22528 bytes, ending at 22527 when a is 0. The block is added even if
    // there are no user data.
    mapping.add_block(PGMIO_HEX_BLOCK, descriptor("UFM", std::uint32_t(a), std::uint32_t(v + (split ? gap.bits : 0))));
    return 0;
}

// Builds the image of the whole device in fixed steps, or hands over to create_update_image once
// the target is known. On failure it returns false and adds nothing to pof_bitfields, though
// descriptors already added to this mapping remain.
bool PGMIO_INTERNAL_CONFIGURATION_MAPPING::create_flash_image(std::vector<PGMIO_BITFIELD*>& pof_bitfields,
                                                              PGMIO_CCF* setup, bool* cant_fit,
                                                              std::uint32_t* image_size_out, bool update_image,
                                                              std::uint32_t* gap_address_out,
                                                              std::uint32_t* gap_size_out)
{
    // The outputs are cleared before anything can fail, so each early return leaves them at 0 or
    // false.
    if (image_size_out != nullptr)
        *image_size_out = 0;
    if (gap_address_out != nullptr)
        *gap_address_out = 0;
    if (gap_size_out != nullptr)
        *gap_size_out = 0;
    if (cant_fit != nullptr)
        *cant_fit = false;
    TARGET target;
    if (!open_map_file(setup, false) || !find_target(setup, target))
        return false;
    if (update_image)
        return create_update_image(pof_bitfields, setup, cant_fit, image_size_out, target);
    FULL_IMAGE f(*this, setup, target);
    f.byte_count = target.bit_count / 8;
    f.width = sector(target.flash, SECTOR_FLASH_WIDTH).size;
    // Page data are laid out in whole flash words: a sector table without a word width of 64 or
    // 128 bits describes a device this mapping cannot serve.
    if (f.width != 64 && f.width != 128)
    {
        std::unique_ptr<MSG_E> message(msg_EPGMIO_UNSUPPORTED_DEVICE(target.name));
        message->post();
        return false;
    }
    f.image = std::make_unique<PGMIO_BITFIELD>("Programmer", static_cast<unsigned long>(target.bit_count), true);
    f.data = f.image->get_base_address();
    f.check_sources();

    const SECTOR icb = sector(target.flash, SECTOR_ICB);
    // write_icb does not repeat this check, so it has to pass before that step writes into the
    // image.
    check_region(icb.size, icb.address, f.byte_count);
    add_block(PGMIO_BOTTOM_BOOT, descriptor("ICB", icb.address, icb.size));
    const unsigned n_pages = get_n_pages(PGMIO_MAIN_BLOCK);
    if (n_pages == 2)
    {
        f.element2 = first_element(setup, 1);
        if (f.element2 == nullptr)
            PGMIO_INTERNAL_ERROR("element2 != NULL");
    }
    const unsigned char* key = f.icb_key();
    f.take_clamp_vector();
    f.write_icb(key);

    int result = 0;
    // The first failure stops the loop, and the user flash is written only after every page has
    // succeeded.
    for (unsigned u = 0; u < n_pages && result == 0; ++u)
        result = f.write_page(u);
    if (result == 0)
        result = f.write_user_flash();
    if (result != 0)
    {
        // Only result 1 means lack of space and sets the caller's flag. An unreadable file or a
        // bad insert address ends here without it.
        if (result == 1)
            report_cant_fit(setup, cant_fit, f.page_name);
        return false;
    }
    // The caller's values stay 0 when the user flash was written in one piece, even on a die that
    // has a gap.
    if (gap_address_out != nullptr && f.gap_size != 0)
        *gap_address_out = f.gap_address;
    if (gap_size_out != nullptr && f.gap_size != 0)
        *gap_size_out = f.gap_size;
    finish_image(pof_bitfields, setup, f.image.release(), target.name, true, target.pcf);
    // This is the size of the whole device image in bytes, not the amount of data written.
    if (image_size_out != nullptr)
        *image_size_out = std::uint32_t(f.byte_count);
    return true;
}

// Starts from the dual-image programmer file on page 0 of the setup and replaces only CFM2 and
// CFM1 with the new second image from page 1. CFM0, the user flash and the configuration bits keep
// the bytes of that file.
bool PGMIO_INTERNAL_CONFIGURATION_MAPPING::create_update_image(std::vector<PGMIO_BITFIELD*>& pof_bitfields,
                                                               PGMIO_CCF* setup, bool* cant_fit,
                                                               std::uint32_t* image_size_out,
                                                               const TARGET& target)
{
    const std::uint64_t byte_count = target.bit_count / 8;
    // At this point the mapping's first main block is the new image. The pointer is kept because a
    // CFM0 descriptor is inserted in front of it later, after which index 0 means something else.
    PGMIO_LOGICAL_ADDR_DATA* update = get_block(PGMIO_MAIN_BLOCK, 0);
    PGMIO_ASSERT(update != NULL && update->get_data() != NULL);
    const std::uint64_t d = update->get_size();
    const std::string update_name = update->get_name();

    const SECTOR icb = sector(target.flash, SECTOR_ICB);
    const SECTOR cfm2 = sector(target.flash, SECTOR_CFM2);
    const SECTOR cfm1 = sector(target.flash, SECTOR_CFM1);
    const SECTOR cfm0 = sector(target.flash, SECTOR_CFM0);
    if (!(cfm2.size != 0 && cfm2.address != INTERNAL_CONFIGURATION_MAPPING_NONE))
        PGMIO_INTERNAL_ERROR("update_block_size != 0 && update_block_addr != UINT(-1)");
    if (!(cfm1.size != 0 && cfm1.address != INTERNAL_CONFIGURATION_MAPPING_NONE && cfm0.size != 0 && cfm0.address != INTERNAL_CONFIGURATION_MAPPING_NONE))
        PGMIO_INTERNAL_ERROR("block_size != 0 && block_addr != UINT(-1)");
    // The two sectors are handled as one run from the start of CFM2, the same region that
    // get_page_region gives page 1 in the dual mode.
    const std::uint64_t update_bits = std::uint64_t(cfm2.size) + cfm1.size;
    if ((update_bits % 32) != 0)
        PGMIO_INTERNAL_ERROR("(update_block_size % 32) == 0");
    const unsigned width = sector(target.flash, SECTOR_FLASH_WIDTH).size;
    if (width != 64 && width != 128)
        PGMIO_INTERNAL_ERROR("flash_width == 64 || flash_width == 128");
    check_region(update_bits, cfm2.address, byte_count);
    check_region(icb.size, icb.address, byte_count);
    check_region(cfm0.size, cfm0.address, byte_count);
    if (update_bits < d)
    {
        report_cant_fit(setup, cant_fit, update_name);
        return false;
    }

    PGM_CHAIN_ELEMENT* element = first_element(setup, 0);
    if (!(element != nullptr && element->is_quillstoke(true)))
        PGMIO_INTERNAL_ERROR("element != NULL && element->is_quillstoke(true)");
    const PGMIO_BITFIELD* pof = element->get_bitfield();
    if (pof == nullptr)
        PGMIO_INTERNAL_ERROR("pof_bitfield != NULL");
    if (static_cast<unsigned>(pof->get_prog_mode()) != PGMIO_DUAL_COMP_INTERNAL_IMAGES)
        PGMIO_INTERNAL_ERROR("pof_bitfield->get_prog_mode() == PGMIO_DUAL_COMP_INTERNAL_IMAGES");
    // Equal sizes are what allows the whole file to be copied into the new image in one go.
    if (pof->get_bit_size() != target.bit_count)
        PGMIO_INTERNAL_ERROR("pof_bitfield->get_bit_size() == bit_count");
    if (element->get_device() == nullptr || target.device->get_die_type() != element->get_device()->get_die_type())
        PGMIO_INTERNAL_ERROR("device->get_die_type() == element->get_device()->get_die_type()");
    PGM_CHAIN_ELEMENT* element2 = first_element(setup, 1);
    if (!(element2 != nullptr && element2->is_sram_quillstoke(nullptr)))
        PGMIO_INTERNAL_ERROR("element != NULL && element->is_sram_quillstoke()");
    if (element2->get_bitfield() == nullptr ||
        static_cast<unsigned>(element2->get_bitfield()->get_prog_mode()) != PGMIO_DUAL_COMP_INTERNAL_IMAGES)
        PGMIO_INTERNAL_ERROR("element->get_bitfield()->get_prog_mode() == PGMIO_DUAL_COMP_INTERNAL_IMAGES");

    auto image = std::make_unique<PGMIO_BITFIELD>("Programmer", static_cast<unsigned long>(target.bit_count), true);
    unsigned char* data = image->get_base_address();
    std::memcpy(data, pof->get_base_address(), std::size_t(byte_count));
    // Needed because write_words only clears bits: without erasing first, the old second image
    // would show through wherever the new one has 1 bits.
    std::memset(data + cfm2.address, 0xFF, std::size_t(update_bits / 8));
    write_words(data + cfm2.address, update->get_data(), d, width);
    // The configuration bits are unchanged, so the header in CFM0 still carries their backup and
    // is reused for the new page. It is copied after the page data because it replaces their first
    // 16 bytes.
    std::memmove(data + cfm2.address, data + cfm0.address, HEADER_BYTES);

    add_block(PGMIO_BOTTOM_BOOT, descriptor("ICB", icb.address, icb.size));
    // Put at the front so that CFM0 is listed before the updated page, the order in which a full
    // dual image holds its pages.
    m_block_lists[PGMIO_MAIN_BLOCK].insert(m_block_lists[PGMIO_MAIN_BLOCK].begin(),
                                           descriptor("CFM0", cfm0.address, cfm0.size));
    update->set_page_start_address(cfm2.address);
    // The region size replaces the data size, which was saved in d and has been used for the last
    // time above.
    update->set_size(std::uint32_t(update_bits));
    const SECTOR ufm1 = sector(target.flash, SECTOR_UFM1);
    const SECTOR ufm0 = sector(target.flash, SECTOR_UFM0);
    if (!(ufm1.size != 0 && ufm1.address != INTERNAL_CONFIGURATION_MAPPING_NONE))
        PGMIO_INTERNAL_ERROR("update_block_size != 0 && update_block_addr != UINT(-1)");
    if (!(ufm0.size != 0 && ufm0.address != INTERNAL_CONFIGURATION_MAPPING_NONE))
        PGMIO_INTERNAL_ERROR("block_size != 0 && block_addr != UINT(-1)");
    // The user flash bytes came with the copied file, so only a descriptor is needed: one block
    // from UFM1 covering the sizes of both sectors.
    add_block(PGMIO_HEX_BLOCK, descriptor("UFM", ufm1.address, ufm1.size + ufm0.size));

    finish_image(pof_bitfields, setup, image.release(), target.name, false, target.pcf);
    if (image_size_out != nullptr)
        *image_size_out = std::uint32_t(byte_count);
    return true;
}
