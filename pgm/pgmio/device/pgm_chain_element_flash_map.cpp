// The flash map of a flash-loader flash (rebuilt from its option-bit page table, merged with
// another image's map), the on-chip-flash backup block, and the element's bitstream frames.
#include "pgm_chain_element.h"

#include "msg.h"
#include "pgmio_bit_vector.h"
#include "pgmio_bitfield.h"
#include "pgmio_chain_element_internal.h"
#include "pgmio_chain_services.h"
#include "pgmio_dev_info_manager.h"
#include "pgmio_flash_mapping.h"
#include "pgmio_image_sources.h"
#include "pgmio_msg.h"
#include "pgmio_pcf_info_export.h"
#include "vessick_internal_error.h"
#include "zur_uroice.h"
#include "zur_uroice_index.h"

#include <memory>

namespace
{
// These numbers are compared with get_user_family_type() cast to int, so they must stay equal to
// that enumeration's values; the compiler won't notice if the two drift apart.
constexpr int FAMILY_ZENNOCKII = 16;
constexpr int FAMILY_TELLAMORE_ARM = 23;
constexpr int CHAIN_ELEMENT_FLASH_MAP_FAMILY_ULVEK_CFI = 34;
constexpr int FAMILY_PILSETT = 56;
constexpr int CHAIN_ELEMENT_FLASH_MAP_FAMILY_QUILLSTOKE = 61;
// Covers the page table at the start plus the version byte at offset 128, the last byte read. The
// size is multiplied by 8 where a length in bits is expected.
constexpr std::uint32_t OPTION_AREA_BYTES = 129;

void post_out_of_order()
{
    std::unique_ptr<MSG_E> msg(msg_EPGMIO_OUT_OF_ORDER_PAGES());
    msg->post();
}

// A main block of a page: with the bytes [start, end) of the data, or without data.
PGMIO_LOGICAL_ADDR_DATA* make_page(unsigned page, std::uint32_t start, const unsigned char* data,
                                   std::uint32_t n_bytes)
{
    const std::string name = "Page_" + std::to_string(page);
    if (data == nullptr || n_bytes == 0)
    {
        auto* block = new PGMIO_LOGICAL_ADDR_DATA();
        block->set_name(name);
        block->set_page_start_address(start);
        block->set_locked(false);
        return block;
    }
    return new PGMIO_LOGICAL_ADDR_DATA(start, 0xFFFFFFFFu, data, n_bytes * 8, n_bytes * 8, name, 2, 0, false, false,
                                       false);
}

// Works on block names: a main block counts as a CFI flash when its name is that of a device in
// the ULVEK_CFI family. A name the index doesn't know, as a page name would normally be, gives
// false.
bool names_cfi_flash(const std::string& name)
{
    const ZUR_UROICE* device = ZUR_UROICE_INDEX::lookup_device(name);
    return device != nullptr && static_cast<int>(device->get_user_family_type()) == CHAIN_ELEMENT_FLASH_MAP_FAMILY_ULVEK_CFI;
}

// Kind 2 selects the main blocks, the same kind make_page gives its data blocks. Returns the
// lowest matching index, or -1 for a null mapping or no match, so callers must test the sign
// before using it as an index.
int first_cfi_main_block(const PGMIO_FLASH_MAPPING* mapping)
{
    if (mapping == nullptr)
        return -1;
    for (unsigned i = 0; i < mapping->get_n_blocks(2); ++i)
        if (names_cfi_flash(mapping->get_block_name(2, i)))
            return static_cast<int>(i);
    return -1;
}

// The merge of the element's mapping `own` into a copy of `other` (or an empty mapping).
PGMIO_FLASH_MAPPING* merged_mapping(const PGMIO_FLASH_MAPPING* own, const PGMIO_FLASH_MAPPING* other,
                                    bool drop_main_after_cfi)
{
    PGMIO_FLASH_MAPPING* merged =
        other != nullptr ? new PGMIO_FLASH_MAPPING(*other) : new PGMIO_FLASH_MAPPING();
    // The copy brought along the other image's PCF info; the element's own replaces it, since the
    // element's blocks are added below.
    merged->set_pcf_file_info(own->get_pcf_file_info());
    const int other_cfi = first_cfi_main_block(merged);
    if (first_cfi_main_block(own) >= 0 && other_cfi >= 0)
    {
        // Only the element's own CFI flash block stays.
        const unsigned from = static_cast<unsigned>(other_cfi);
        // By default one block goes. With drop_main_after_cfi and option data in the copy,
        // everything from the CFI block to the end goes: with five main blocks and the CFI block
        // at index 2, blocks 4, 3 and 2 are removed, against just block 2 otherwise.
        unsigned drop_to = from + 1;
        if (drop_main_after_cfi && merged->get_option_data() != nullptr)
            drop_to = merged->get_n_blocks(2);
        // Runs from the back so that a removal doesn't shift the indexes still to be visited. The
        // pointer is fetched before remove_block, because the block is deleted here afterwards.
        for (unsigned i = drop_to; i > from; --i)
        {
            PGMIO_LOGICAL_ADDR_DATA* block = merged->get_block(2, i - 1);
            merged->remove_block(2, i - 1);
            delete block;
        }
    }
    for (int kind : {2, 1, 0})
        for (unsigned i = 0; i < own->get_n_blocks(kind); ++i)
        {
            const PGMIO_LOGICAL_ADDR_DATA* source = own->get_block(kind, i);
            // Each block is duplicated because the element's mapping keeps its own blocks while
            // the merged mapping gets separate ones.
            auto* copy = new PGMIO_LOGICAL_ADDR_DATA(*source);
            if (copy->get_data() == nullptr && copy->get_size() > 0)
                copy->set_size(copy->get_size());
            merged->add_block(kind, copy);
        }
    // The element's option data takes precedence. If it has none, whatever was copied from the
    // other mapping stays.
    if (own->get_option_data() != nullptr)
        merged->copy_option_data(own->get_option_data());
    return merged;
}
// The merged mapping goes to the secondary image of the flash (multiple flashes) or to the
// single one; without such an image it is dropped.
void attach_merged_mapping(PGMIO_BITFIELD* image, unsigned flash_index, PGMIO_FLASH_MAPPING* merged)
{
    std::unique_ptr<PGMIO_FLASH_MAPPING> owned(merged);
    PGMIO_SEC_BITFIELD* target =
        image->is_multiple_flash() ? image->get_sec_bitfield_list_element(flash_index) : image->get_sec_bitfield();
    // Ownership is released just when there is a target to receive the mapping; otherwise the
    // unique_ptr deletes it on return.
    if (target != nullptr)
        target->set_flash_mapping(owned.release());
}
}  // namespace

// Returns the first PCF entry of the device. When there is no PCF info, or the list is missing,
// empty or starts with null, it posts the unsupported-device message itself, so a caller getting
// nullptr need not report again.
const PGMIO_PCF_FILE_INFO* pgmio_first_pcf_or_refuse(const ZUR_UROICE* device, const std::string& name)
{
    const std::vector<PGMIO_PCF_FILE_INFO*>* list =
        pgmio_device_has_pcf_info(*device) ? pgmio_device_pcf_file_info(*device) : nullptr;
    if (list != nullptr && !list->empty() && list->front() != nullptr)
        return list->front();
    std::unique_ptr<MSG_E> msg(msg_EPGMIO_UNSUPPORTED_DEVICE(name));
    msg->post();
    return nullptr;
}

// Finds the flash image, locates the option area through the first child slot with an option
// address, then turns each used page entry into a main block. Returns false, with a message
// posted, if the flash device, its PCF info or the option area can't be obtained. Pages with a bad
// range are reported too, but don't make the call fail.
bool PGM_CHAIN_ELEMENT::create_flash_map_from_bitfield()
{
    PGMIO_SEC_BITFIELD* sec = nullptr;
    // With multiple flashes just the first secondary image is rebuilt.
    if (m_bitfield != nullptr)
        sec = m_bitfield->is_multiple_flash() ? m_bitfield->get_sec_bitfield_list_element(0)
                                              : m_bitfield->get_sec_bitfield();
    const ZUR_UROICE* flash = sec != nullptr ? ZUR_UROICE_INDEX::lookup_device(sec->get_device_name()) : nullptr;
    if (flash == nullptr)
    {
        std::unique_ptr<MSG_E> msg(msg_EPGMIO_CRC_ERROR(m_path.fullpath()));
        msg->post();
        return false;
    }
    const PGMIO_PCF_FILE_INFO* flash_pcf = pgmio_first_pcf_or_refuse(flash, sec->get_device_name());
    if (flash_pcf == nullptr)
        return false;
    // The lowest slot with an option address wins; later ones are ignored.
    int slot = -1;
    for (unsigned k = 0; k < N_CHILD_SLOTS && slot < 0; ++k)
        if (m_has_child_option_address[k])
            slot = static_cast<int>(k);
    if (slot < 0)
        PGMIO_INTERNAL_ERROR("found_option_address");
    const std::uint64_t a = m_option_address[slot];
    const std::uint64_t data_size = sec->get_byte_size();
    const unsigned char* data = sec->get_base_address();
    // The whole option area must lie inside the image, since the version byte and page entries are
    // read from it below without further checks.
    if (data == nullptr || a + OPTION_AREA_BYTES > data_size)
    {
        std::unique_ptr<MSG_E> msg(msg_EPGMIO_CRC_ERROR(m_path.fullpath()));
        msg->post();
        return false;
    }
    const unsigned char* area = data + a;
    auto mapping = std::make_unique<PGMIO_FLASH_MAPPING>(flash_pcf);
    mapping->set_option_data(static_cast<std::uint32_t>(a), area, OPTION_AREA_BYTES * 8, "OPTION_BITS");
    if (m_npfl_ip_present || m_has_npfl_child)
    {
        PGMIO_LOGICAL_ADDR_DATA* option = mapping->get_option_data();
        option->set_nand_reserved_block_address(m_pgme_nrb_start_addr);
        // The end address is inclusive, hence the + 1: start 0x1000 and end 0x1FFF give a size of
        // 0x1000.
        option->set_nand_reserved_block_size(m_pgme_nrb_end_addr - m_pgme_nrb_start_addr + 1);
        option->set_nand_reserved_block_in_use(true);
        mapping->set_option_data_name("NRB_BITS");
    }
    // The version byte selects the page entry layout. Values other than 2 to 4 and 0xFF add no
    // page blocks, yet the mapping with its option data is still attached and the call succeeds.
    const unsigned version = area[128];
    if (version >= 2 && version <= 4)
    {
        for (unsigned p = 0; p < 8; ++p)
        {
            // Each page has one 32-bit little-endian entry; a set bit 0 means the page is skipped.
            // Start and end are in units of 8192 bytes: entry 0x00040002 has start 1 and end 2, so
            // the page covers bytes 0x2000 up to, but not including, 0x4000.
            const std::uint32_t entry = pgmio_le32(area + 4 * p);
            if (entry & 1)
                continue;
            const std::uint64_t start = std::uint64_t((entry >> 1) & 0xFFFF) << 13;
            const std::uint64_t end = std::uint64_t((entry >> 17) & 0x7FFF) << 13;
            // Checking end against the image size and start against end also bounds start, so data
            // + start below stays within the image. A rejected page is still recorded, without
            // data, and the loop goes on with the next one.
            if (end < start || end > data_size)
            {
                post_out_of_order();
                mapping->add_block(2, make_page(p, static_cast<std::uint32_t>(start), nullptr, 0));
                continue;
            }
            mapping->add_block(2, make_page(p, static_cast<std::uint32_t>(start), data + start,
                                            static_cast<std::uint32_t>(end - start)));
        }
    }
    else if (version == 0xFF)
    {
        for (unsigned p = 0; p < 8; ++p)
        {
            // This layout has 16-bit entries holding just a start, so a page ends where the next
            // entry starts. Entries 0x0002 and 0x0006 give starts 0x2000 and 0x6000, making the
            // first page 0x4000 bytes long.
            const std::uint16_t entry = pgmio_le16(area + 2 * p);
            if (entry & 1)
                continue;
            const std::uint64_t start = std::uint64_t((entry >> 1) & 0x7FFF) << 13;
            // Page 7 has no following entry, and a following entry with bit 0 set gives no usable
            // start; in both cases the end is unknown. Testing p == 7 first also keeps the read
            // within the eight entries.
            const bool to_end = p == 7 || (pgmio_le16(area + 2 * (p + 1)) & 1) != 0;
            if (to_end)
            {
                // The page reaches to the end of the flash and carries no data.
                if (start >= data_size)
                    post_out_of_order();
                mapping->add_block(2, make_page(p, static_cast<std::uint32_t>(start), nullptr, 0));
                continue;
            }
            const std::uint64_t end = std::uint64_t((pgmio_le16(area + 2 * (p + 1)) >> 1) & 0x7FFF) << 13;
            if (end < start || end > data_size)
            {
                post_out_of_order();
                mapping->add_block(2, make_page(p, static_cast<std::uint32_t>(start), nullptr, 0));
                continue;
            }
            mapping->add_block(2, make_page(p, static_cast<std::uint32_t>(start), data + start,
                                            static_cast<std::uint32_t>(end - start)));
        }
    }
    // The secondary image receives the finished mapping, which is why the unique_ptr lets go of it
    // here; on the earlier failure returns nothing has been attached.
    sec->set_flash_mapping(mapping.release());
    sec->set_pfl(true);
    return true;
}

// The sources are left as they are: the other image's mapping is copied, the element's blocks are
// added to the copy, and the result goes to the secondary image chosen by attach_merged_mapping. A
// null other merges into an empty mapping.
void PGM_CHAIN_ELEMENT::merge_flash_mapping(const PGMIO_BITFIELD* other, unsigned flash_index)
{
    if (m_bitfield == nullptr)
        PGMIO_INTERNAL_ERROR("m_bitfield != NULL");
    const PGMIO_FLASH_MAPPING* own = m_bitfield->get_flash_mapping();
    if (own == nullptr)
        PGMIO_INTERNAL_ERROR("flash_mapping != NULL");
    const PGMIO_FLASH_MAPPING* other_mapping = other != nullptr ? other->get_flash_mapping() : nullptr;
    attach_merged_mapping(m_bitfield, flash_index, merged_mapping(own, other_mapping, false));
}

// Differs from merge_flash_mapping in two ways: the base may be the mapping passed in, and main
// blocks behind the other CFI block are dropped when the base has option data.
void PGM_CHAIN_ELEMENT::merge_flash_mapping_cdf(const PGMIO_BITFIELD* other, PGMIO_FLASH_MAPPING* mapping,
                                                unsigned flash_index)
{
    if (m_bitfield == nullptr)
        PGMIO_INTERNAL_ERROR("m_bitfield != NULL");
    const PGMIO_FLASH_MAPPING* own = m_bitfield->get_flash_mapping();
    if (own == nullptr)
        PGMIO_INTERNAL_ERROR("flash_mapping != NULL");
    const PGMIO_FLASH_MAPPING* other_mapping = mapping;
    // The passed mapping serves as the base when the element's image has flash index 0; for other
    // indexes the mapping of the other image is used instead. The test is on the image's own
    // index, not on the flash_index argument.
    if (m_bitfield->get_flash_index() != 0)
        other_mapping = other != nullptr ? other->get_flash_mapping() : nullptr;
    attach_merged_mapping(m_bitfield, flash_index, merged_mapping(own, other_mapping, true));
}

// Reads two option fields from the image, derives block type and scheme from them, and looks up
// the block's address in the PCF constants. Each output pointer may be null, and the returns of
// PGM_FLASH_BLOCK_INVALID come before the outputs are written.
PGM_FLASH_BLOCK_TYPE PGM_CHAIN_ELEMENT::get_icb_backup_block(unsigned long* address, bool* icb,
                                                             PGMIO_CONFIG_SCHEME* scheme)
{
    if (m_bitfield == nullptr || m_device == nullptr ||
        static_cast<int>(m_device->get_user_family_type()) != CHAIN_ELEMENT_FLASH_MAP_FAMILY_QUILLSTOKE)
        return PGM_FLASH_BLOCK_INVALID;
    if (!pgmio_device_has_pcf_info(*m_device))
        PGMIO_INTERNAL_ERROR("m_device->get_pcf_info() != NULL");
    const std::vector<PGMIO_PCF_FILE_INFO*>* list = pgmio_device_pcf_file_info(*m_device);
    // This device's second PCF entry is needed here, so a list with a single entry is not enough.
    const PGMIO_PCF_FILE_INFO* pcf = (list != nullptr && list->size() >= 2) ? (*list)[1] : nullptr;
    if (pcf == nullptr)
        PGMIO_INTERNAL_ERROR("pcf != NULL");
    const std::vector<PGMIO_PCF_OPTIONS*>* options = pcf->get_options_list();
    if (options == nullptr)
        PGMIO_INTERNAL_ERROR("option_list != NULL");
    const unsigned char* data = m_bitfield->get_base_address();
    const std::uint64_t n_bytes = m_bitfield->get_byte_size();
    // Option bits are numbered most significant first within 32-bit words.  A bit outside the
    // image makes the answer 0.
    bool outside = false;
    auto bit = [&](std::uint64_t b) -> unsigned {
        // Mirrors the bit position within its 32-bit word to find the byte. Bit 0 is the top bit
        // of byte 3; bit 35 gives (32 + 31 - 3) / 8 = byte 7, shifted right by 4.
        const std::uint64_t byte = ((b & ~std::uint64_t(31)) + 31 - (b % 32)) / 8;
        if (data == nullptr || byte >= n_bytes)
        {
            outside = true;
            return 0;
        }
        return (data[byte] >> (7 - (b % 8))) & 1u;
    };
    std::uint64_t cfm_add = 0;
    unsigned icb_bit = 0;
    // Counts the two fields found, '$' and '%'. The first occurrence of each counts, and the scan
    // stops once both are in.
    int done = 0;
    bool have_cfm = false;
    bool have_icb = false;
    for (const PGMIO_PCF_OPTIONS* option : *options)
    {
        if (option == nullptr)
            continue;
        const std::uint64_t position = static_cast<std::uint32_t>(option->m_addr);
        if (static_cast<int>(option->m_option) == '$' && !have_cfm)
        {
            if (option->m_size > 32)
                return PGM_FLASH_BLOCK_INVALID;
            // The first bit read is the least significant: bits 0 then 1 give 2. The size limit of
            // 32 above keeps the shift within the 64-bit value.
            for (unsigned i = 0; i < option->m_size; ++i)
                cfm_add |= std::uint64_t(bit(position + i)) << i;
            have_cfm = true;
            ++done;
        }
        else if (static_cast<int>(option->m_option) == '%' && !have_icb)
        {
            if (option->m_size != 1)
                PGMIO_INTERNAL_ERROR("icb_bit_count == 1");
            icb_bit = bit(position);
            have_icb = true;
            ++done;
        }
        if (done == 2)
            break;
    }
    if (done != 2)
    {
        PGMIO_INTERNAL_ERROR_NON_FATAL("done_index == 2");
        return PGM_FLASH_BLOCK_INVALID;
    }
    // Checked after the scan because an out-of-range bit reads as 0, which would otherwise pass
    // for a real option value.
    if (outside)
        return PGM_FLASH_BLOCK_INVALID;
    int type = 0;
    int chosen = 0;
    // A set ICB bit decides by itself, whatever cfm_add holds. Otherwise 2 and 3 give type 3, 1
    // gives type 5, 0 gives type 4, and larger values are refused.
    if (icb_bit)
    {
        type = 5;
        chosen = 19;
    }
    else if (cfm_add > 3)
        return PGM_FLASH_BLOCK_INVALID;
    else if (cfm_add & 2)
    {
        type = 3;
        chosen = 16;
    }
    else if (cfm_add == 1)
    {
        type = 5;
        chosen = 17;
    }
    else
    {
        type = 4;
        chosen = 15;
    }
    if (address != nullptr)
    {
        const PGMIO_INTERNAL_FLASH_CONSTANTS* constants = pcf->get_internal_flash_constants();
        if (constants == nullptr)
            PGMIO_INTERNAL_ERROR("flash_constant != NULL");
        *address = 0xFFFFFFFFul;
        // There is no early exit, so the last block with the chosen type supplies the address;
        // with no match the caller sees 0xFFFFFFFF.
        for (std::uint32_t i = 0; i < constants->m_block_count; ++i)
            if (constants->m_block_enums != nullptr && constants->m_block_addresses != nullptr &&
                static_cast<int>(constants->m_block_enums[i]) == type)
                *address = constants->m_block_addresses[i];
    }
    if (icb != nullptr)
        *icb = icb_bit != 0;
    if (scheme != nullptr)
        *scheme = PGMIO_CONFIG_SCHEME(chosen);
    return PGM_FLASH_BLOCK_TYPE(type);
}

// ---- Frames

void PGM_CHAIN_ELEMENT::init_bv_list()
{
    // Deleting the deque alone would leak the frames, as it holds raw pointers, so they are freed
    // first.
    if (m_bv_list != nullptr)
    {
        clear_bv_list();
        delete m_bv_list;
    }
    m_bv_list = new std::deque<PGMIO_BIT_VECTOR*>();
}

// Frees the frames but keeps the deque itself, so m_bv_list remains usable afterwards. Frame
// pointers taken from the list earlier become dangling.
void PGM_CHAIN_ELEMENT::clear_bv_list()
{
    if (m_bv_list == nullptr)
        return;
    while (!m_bv_list->empty())
    {
        delete m_bv_list->front();
        m_bv_list->pop_front();
    }
}

// Returns true when there is nothing to generate: no image, a Jam buffer present, or a device
// without legacy or fbgen support. These exits leave frames from an earlier run in the list. False
// means the generator refused the image.
bool PGM_CHAIN_ELEMENT::generate_bv_list(bool create_pgm_bitstream)
{
    if (m_bitfield == nullptr || m_bitfield->get_jam_buffer() != nullptr)
        return true;
    if (m_device == nullptr)
        PGMIO_INTERNAL_ERROR("m_device != NULL");
    const PGMIO_DEVICE_INFO* info = m_device->get_info();
    if (!((info != nullptr && info->support_legacy_f2p) || m_device->get_fbgen_flow()))
        return true;
    clear_bv_list();
    PGMIO_F2P generator(m_device, m_user_display_name);
    generator.set_create_pgm_bitstream(create_pgm_bitstream);
    generator.set_pgm_mode(m_bitstream_mode);
    // clear_bv_list doesn't create a list, so one is made here before the generator is handed this
    // element.
    if (m_bv_list == nullptr)
        m_bv_list = new std::deque<PGMIO_BIT_VECTOR*>();
    generator.create_bitstream(this, nullptr, nullptr);
    return !generator.image_refused();
}

namespace
{
// A null device yields family 0, which matches none of the three, so no frame is skipped.
bool skips_first_frame(const ZUR_UROICE* device)
{
    const int family = device != nullptr ? static_cast<int>(device->get_user_family_type()) : 0;
    return family == FAMILY_PILSETT || family == FAMILY_ZENNOCKII || family == FAMILY_TELLAMORE_ARM;
}

// Returns a new frame the caller must delete. The advanced-family flag is set again from the
// device, and is false when there is no device or device info.
PGMIO_BIT_VECTOR* frame_copy(const PGMIO_BIT_VECTOR* frame, const ZUR_UROICE* device)
{
    auto* copy = new PGMIO_BIT_VECTOR(*frame);
    const PGMIO_DEVICE_INFO* info = device != nullptr ? device->get_info() : nullptr;
    copy->set_advanced_family(info != nullptr && info->advanced_family);
    return copy;
}
}  // namespace

// Appends copies, so the destination's owner has to delete them, while the originals stay with
// m_bv_list. The skip_first request takes effect just for the families in skips_first_frame.
void PGM_CHAIN_ELEMENT::copy_bv_list(std::deque<PGMIO_BIT_VECTOR*>& destination, bool drop_last, bool skip_first)
{
    if (m_bv_list == nullptr)
        PGMIO_INTERNAL_ERROR("m_bv_list != NULL");
    std::size_t from = (skip_first && skips_first_frame(m_device)) ? 1 : 0;
    for (std::size_t i = from; i < m_bv_list->size(); ++i)
        destination.push_back(frame_copy((*m_bv_list)[i], m_device));
    // Works on the destination as a whole: if nothing was copied, a frame that was there before
    // the call is the one deleted.
    if (drop_last && !destination.empty())
    {
        delete destination.back();
        destination.pop_back();
    }
}

// Reversed counterpart of copy_bv_list. Here drop_first removes the source's last frame, as
// drop_last does there: for frames F0, F1, F2 with both flags set on a skipping family, F2 and F1
// are copied, F2 is dropped and F1 remains.
void PGM_CHAIN_ELEMENT::copy_reverse_bv_list(std::deque<PGMIO_BIT_VECTOR*>& destination, bool drop_first,
                                             bool skip_first)
{
    if (m_bv_list == nullptr)
        PGMIO_INTERNAL_ERROR("m_bv_list != NULL");
    const std::size_t stop = (skip_first && skips_first_frame(m_device)) ? 1 : 0;
    // Counting down with i - 1 as the index lets the unsigned loop end at stop without wrapping
    // below zero, even for an empty list.
    for (std::size_t i = m_bv_list->size(); i > stop; --i)
        destination.push_back(frame_copy((*m_bv_list)[i - 1], m_device));
    // The front is the first frame copied here just when the destination was empty on entry, so
    // callers should pass an empty one with drop_first.
    if (drop_first && !destination.empty())
    {
        delete destination.front();
        destination.pop_front();
    }
}
