// The POF of an appended remote or local update: the existing device image's blocks, the new
// page placed into the main block it names (or added as a new one), and the difference file.
#include "pgmio_conversion_writer.h"

#include "fio.h"
#include "pgm_chain_element.h"
#include "pgmio_bitfield.h"
#include "pgmio_ccf.h"
#include "pgmio_ccf_precheck_internal.h"
#include "pgmio_conversion_services.h"
#include "pgmio_debug_print.h"
#include "pgmio_dev_info_manager.h"
#include "pgmio_f2p.h"
#include "pgmio_flash_mapping.h"
#include "pgmio_image_sources.h"
#include "pgmio_logical_addr_data.h"
#include "pgmio_msg.h"
#include "pgmio_options.h"
#include "pgmio_pcf_info_export.h"
#include "pgmio_pof_diff.h"
#include "pgmio_pofio.h"
#include "pgmio_post_message.h"
#include "vessick_internal_error.h"
#include "zur_uroice.h"
#include "zur_uroice_index.h"
#include "zur_uroice_index_store.h"

#include <memory>
#include <string>
#include <vector>

using namespace pgmio_conversion_families;

namespace
{
typedef std::deque<PGMIO_BIT_VECTOR*> UPDATE_IMAGE_LANE;


void post_invalid_existing(const PGM_CHAIN_ELEMENT& element)
{
    pgmio_post_message(msg_EPGMIO_INVALID_FILE(element.get_path().fullpath(), "POF"));
}

// `bits` bits of the existing image from byte `start`, read round to byte 0 past its end.
// False (nothing read) for a start outside the image.
bool read_existing(const PGMIO_BITFIELD& image, std::uint64_t start, std::uint64_t bits,
                   std::vector<unsigned char>& out)
{
    const std::uint64_t image_bytes = image.get_bit_size() / 8;
    if (start >= image_bytes || image.get_base_address() == nullptr)
        return false;
    const std::uint64_t n_bytes = (bits + 7) / 8;
    out.assign(static_cast<std::size_t>(n_bytes), 0xFF);
    for (std::uint64_t k = 0; k < n_bytes; ++k)
        out[static_cast<std::size_t>(k)] = image.get_base_address()[(start + k) % image_bytes];
    return true;
}

}  // namespace

namespace
{
// What the steps of an update image share: the setup, the target device and its new mapping, the
// existing image's element, the new page's lanes and the mode word of the new POF.
struct UPDATE_IMAGE
{
    explicit UPDATE_IMAGE(PGMIO_CCF& s) : setup(s) {}

    PGMIO_CCF& setup;
    std::string device_name;
    const ZUR_UROICE* eprom_device = nullptr;
    std::unique_ptr<PGMIO_FLASH_MAPPING> mapping;
    PGMIO_FILE_OPTIONS* options = nullptr;
    int mode = 0;
    const PGM_CHAIN_ELEMENT* element = nullptr;
    const PGMIO_BITFIELD* existing = nullptr;
    bool brannow = false;
    unsigned long page1_start = 0xFFFFFFFFul;
    std::uint32_t mode_word = 0;
    std::vector<UPDATE_IMAGE_LANE> new_lanes;
};

// Step: a configuration-flash image's remote-update pages, and its bottom boot block when the
// options keep it; false after a message.
bool take_configuration_flash_pages(UPDATE_IMAGE& u)
{
    const PGM_CHAIN_ELEMENT& element = *u.element;
    if (element.get_device() == nullptr || static_cast<int>(element.get_device()->get_family_type()) != FAMILY_BRANNOW)
    {
        post_invalid_existing(element);
        return false;
    }
    unsigned char page_mask = 0;
    const bool result = PGMIO_CCF::get_ru_info(u.existing, u.eprom_device, u.options, page_mask,
                                               u.setup.is_apnd_remote_update() || u.setup.is_base_remote_update(),
                                               u.mapping.get(), &u.page1_start, "");
    if (!pgmio_device_has_pcf_info(*u.eprom_device))
        PGMIO_INTERNAL_ERROR("eprom_device->get_pcf_info() != NULL");
    if (!result)
        return false;
    const PGMIO_PCF_FILE_INFO* record = pgmio_ccf_first_record(u.eprom_device);
    PGMIO_ASSERT(record != NULL);
    const std::uint64_t boot_bits = 8ull * record->get_brannow_constants(0xFFFF)->m_option_bits_addr;
    if (!u.options->get_rmt_upt_options()->m_flag2)
        return true;
    if (u.mapping->get_n_pages(PGMIO_FLASH_MAPPING::PGMIO_BOTTOM_BOOT) != 0)
        PGMIO_INTERNAL_ERROR("flash_map->get_n_pages(PGMIO_FLASH_MAPPING::PGMIO_BOTTOM_BOOT) == 0");
    if (boot_bits > u.existing->get_bit_size() || u.existing->get_base_address() == nullptr)
    {
        post_invalid_existing(element);
        return false;
    }
    u.mapping->add_block(PGMIO_FLASH_MAPPING::PGMIO_BOTTOM_BOOT,
                         new PGMIO_LOGICAL_ADDR_DATA(0, 0xFFFFFFFFu, u.existing->get_base_address(),
                                                     static_cast<std::uint32_t>(boot_bits),
                                                     static_cast<std::uint32_t>(boot_bits), "bottom_boot", 0, 0, false,
                                                     false, false));
    return true;
}

// Step: the top boot and main blocks of the existing image, as its own mapping places them.
bool take_existing_blocks(UPDATE_IMAGE& u)
{
    const PGMIO_SEC_BITFIELD* sec = u.existing->get_sec_bitfield();
    const PGMIO_FLASH_MAPPING* old_map = sec != nullptr ? sec->get_flash_mapping() : nullptr;
    if (old_map == nullptr)
    {
        post_invalid_existing(*u.element);
        return false;
    }
    for (int kind : {int(PGMIO_FLASH_MAPPING::PGMIO_TOP_BOOT), int(PGMIO_FLASH_MAPPING::PGMIO_MAIN_BLOCK)})
        for (unsigned i = 0; i < old_map->get_n_pages(kind); ++i)
        {
            std::vector<unsigned char> data;
            const std::uint32_t bits = old_map->get_block_bit_size(kind, i);
            if (!read_existing(*u.existing, old_map->get_block_start_address(kind, i), bits, data))
            {
                post_invalid_existing(*u.element);
                return false;
            }
            u.mapping->add_block(kind, new PGMIO_LOGICAL_ADDR_DATA(old_map->get_block_start_address(kind, i),
                                                                   0xFFFFFFFFu, data.empty() ? nullptr : data.data(),
                                                                   bits, bits, old_map->get_block_name(kind, i), 0, 0,
                                                                   false, false, false));
        }
    return true;
}

// Step: the mode word of the new POF: a serial flash keeps the existing image's, unless that
// names no active-serial scheme.
std::uint32_t update_mode_word(const UPDATE_IMAGE& u)
{
    const PGM_CHAIN_ELEMENT& element = *u.element;
    if (static_cast<int>(u.eprom_device->get_family_type()) != FAMILY_ASC || element.get_device() == nullptr ||
        static_cast<int>(element.get_device()->get_family_type()) != FAMILY_ASC)
        return 0;
    std::uint32_t mode_word = element.get_asc_mode_info();
    const unsigned word_mode = mode_word & 0x1Fu;
    if (word_mode == 7 || word_mode == 13)
        return mode_word;
    mode_word = static_cast<std::uint32_t>(u.mode);
    const std::vector<PGM_CHAIN_ELEMENT*> new_chain = u.setup.get_device_chain(0, 1);
    if (!new_chain.empty() && (new_chain.front() == nullptr || !new_chain.front()->is_advanced_family()))
        mode_word |= 0x20u;
    return mode_word;
}

// The new page takes the place of main block i, which the page flags name: its start address
// stays the block's.
bool replace_main_block(UPDATE_IMAGE& u, unsigned i)
{
    PGMIO_CCF& setup = u.setup;
    bool result = true;
    const std::uint32_t a = u.mapping->get_block_start_address(PGMIO_FLASH_MAPPING::PGMIO_MAIN_BLOCK, i);
    if (static_cast<unsigned>(setup.get_addr_scheme(1)) == 0)
    {
        setup.set_start_address(a, 1);
        setup.set_addr_scheme(1, PGMIO_PAGE_ADDRESS_MODE(2));
    }
    else if (setup.get_start_address(1) != a)
    {
        pgmio_ccf_prompt(msg_OPGMIO_INVALID_START_ADDR_SPECIFIED(a, setup.get_start_address(1)));
        result = false;
    }
    setup.set_page(i);
    if (!result)
        return false;
    PGMIO_LOGICAL_ADDR_DATA* raw = nullptr;
    result = pgmio_create_bitslice_page_data(u.new_lanes, &raw, setup, true, 0);
    std::unique_ptr<PGMIO_LOGICAL_ADDR_DATA> block(raw);
    result = result && block != nullptr;
    if (result)
    {
        block->set_page_start_address(a);
        block->set_updated(true);
        u.mapping->set_block(PGMIO_FLASH_MAPPING::PGMIO_MAIN_BLOCK, i, block.get());
    }
    return result;
}

// The new page added as a main block of its own, at page 1's address when the update is local.
bool add_new_main_block(UPDATE_IMAGE& u)
{
    PGMIO_CCF& setup = u.setup;
    setup.set_page(1);
    if (!setup.is_apnd_remote_update() && !setup.is_base_remote_update() && u.page1_start != 0xFFFFFFFFul &&
        u.page1_start <= 0xFFFFFFFFul)
    {
        setup.set_start_address(static_cast<std::uint32_t>(u.page1_start), 1);
        setup.set_addr_scheme(1, PGMIO_PAGE_ADDRESS_MODE(1));
    }
    PGMIO_LOGICAL_ADDR_DATA* raw = nullptr;
    const bool built = pgmio_create_bitslice_page_data(u.new_lanes, &raw, setup, true, u.mode_word);
    std::unique_ptr<PGMIO_LOGICAL_ADDR_DATA> block(raw);
    if (!built)
        return false;
    if (block != nullptr)
    {
        block->set_updated(true);
        u.mapping->add_block(PGMIO_FLASH_MAPPING::PGMIO_MAIN_BLOCK, block.release());
    }
    return true;
}

// Step: the new page placed into the main block the page flags name (a configuration-flash
// image's other blocks refreshed from the existing image, read round to the start past its end),
// or added as a new one.  Answers the result and whether the conversion goes on.
bool place_new_page(UPDATE_IMAGE& u, bool& result)
{
    bool matched = false;
    const unsigned n_main = u.mapping->get_n_pages(PGMIO_FLASH_MAPPING::PGMIO_MAIN_BLOCK);
    for (unsigned i = 0; i < n_main && result; ++i)
    {
        if (i < 8 && static_cast<std::uint8_t>(u.setup.get_page_flags(1)) == static_cast<std::uint8_t>(1u << i))
        {
            matched = true;
            result = replace_main_block(u, i);
        }
        else if (u.brannow)
        {
            PGMIO_LOGICAL_ADDR_DATA* block = u.mapping->get_block(PGMIO_FLASH_MAPPING::PGMIO_MAIN_BLOCK, i);
            const std::uint32_t n = block->get_size();
            std::vector<unsigned char> data;
            if (n > 0)
            {
                if (!read_existing(*u.existing, block->get_start_address(), n, data))
                {
                    post_invalid_existing(*u.element);
                    result = false;
                    break;
                }
                block->set_data(n, data.data());
            }
        }
    }
    if (matched)
        return true;
    return result && add_new_main_block(u);
}

// Step: the new POF of the mapping, and the difference file beside it.
bool write_update_pof(UPDATE_IMAGE& u)
{
    PGMIO_CCF& setup = u.setup;
    std::vector<PGMIO_BITFIELD*> images;
    FIO_PATH written;
    const FIO_PATH output = setup.get_output_file();
    const PGMIO_POFIO pofio(u.eprom_device, "pof");
    bool cant_fit = false;
    bool result = u.mapping->create_flash_image(images, &setup, &cant_fit, nullptr, true, nullptr, nullptr);
    if (result)
    {
        written = output;
        written.set_extension("pof");
        pgmio_debug_print("Writing %s", written.fullpath().c_str());
        if (images.size() != 1)
            PGMIO_INTERNAL_ERROR("pof_bitfields.size() == 1");
        result = pofio.write_pof_file(output, images[0], u.device_name, nullptr, nullptr, nullptr, nullptr, 0, false,
                                      false, u.mode_word);
    }
    if (!u.mapping->close_map_file())
        result = false;
    if (result && !setup.get_diff_path().fullpath().empty())
    {
        PGMIO_POF_DIFF diff(u.existing, images[0], u.element->get_device(), setup.get_diff_path(), written,
                            u.element->get_path(), setup.is_apnd_remote_update(), 0);
        result = diff.create_file();
    }
    for (PGMIO_BITFIELD* image : images)
        delete image;
    return result;
}
}  // namespace

bool pgmio_write_update_image_files(const std::vector<PGMIO_LOGICAL_PAGE*>& pages, PGMIO_CCF& setup)
{
    if (setup.get_n_pages() != 2)
        PGMIO_INTERNAL_ERROR("ccf.get_n_pages() == 2");
    PGMIO_ASSERT(pages.size() >= 2 && pages[1] != NULL);
    UPDATE_IMAGE u(setup);
    u.device_name = *setup.get_device();
    pgmio_debug_print("Configuration EPROM is %s", u.device_name.c_str());
    u.eprom_device = ZUR_UROICE_INDEX::lookup_device(u.device_name);
    if (u.eprom_device == nullptr)
    {
        pgmio_post_message(zur_uroice_msg_device_refused(u.device_name, true));
        return false;
    }
    PGMIO_FLASH_MAPPING* raw_mapping = nullptr;
    pgmio_create_flash_mapping(setup, u.eprom_device, &raw_mapping, nullptr);
    u.mapping.reset(raw_mapping);
    if (u.mapping == nullptr)
        return false;  // the device or its mode was refused with a message
    u.options = setup.get_file_options();
    u.mode = static_cast<int>(u.options->get_mode());

    const std::vector<PGM_CHAIN_ELEMENT*> existing_chain = setup.get_device_chain(0, 0);
    PGMIO_ASSERT(!existing_chain.empty() && existing_chain.front() != NULL);
    u.element = existing_chain.front();
    u.existing = u.element->get_bitfield();
    PGMIO_ASSERT(u.existing != NULL);
    u.brannow = static_cast<int>(u.eprom_device->get_family_type()) == FAMILY_BRANNOW;

    // The difference file describes pages of a configuration-flash image only.
    if (!u.brannow && !setup.get_diff_path().fullpath().empty())
    {
        pgmio_post_message(msg_EPGMIO_INVALID_CONVERSION_SETTING(
            "a difference file needs a configuration-flash device, not " + u.device_name));
        return false;
    }
    if (u.brannow && !take_configuration_flash_pages(u))
        return false;
    if (!u.brannow && u.mode != 14 && !take_existing_blocks(u))
        return false;
    u.mode_word = update_mode_word(u);

    u.new_lanes = pgmio_page_lanes(pages[1]);
    bool result = true;
    if (u.mode == 14)
    {
        setup.set_page(1);
        PGMIO_LOGICAL_ADDR_DATA* raw = nullptr;
        pgmio_create_cfm_page_data(u.new_lanes, &raw, setup);
        if (raw == nullptr)
            PGMIO_INTERNAL_ERROR("page_data != 0");
        u.mapping->add_block(PGMIO_FLASH_MAPPING::PGMIO_MAIN_BLOCK, raw);
    }
    else if (!place_new_page(u, result))
        return false;
    return result && write_update_pof(u);
}
