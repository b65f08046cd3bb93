// Values read out of a chain element's image and frames: the constant tree, checksums, the
// bitstream size, option fields, the secondary (flash) devices, the active-serial device with
// its cascade count and the NAND reserved block.
#include "pgm_chain_element.h"

#include "asherbyl.h"
#include "fandle_device_grammar_mgr.h"
#include "msg.h"
#include "npcf.h"
#include "pgmio_bit_vector.h"
#include "pgmio_bitfield.h"
#include "pgmio_chain_element_internal.h"
#include "pgmio_chain_services.h"
#include "pgmio_dev_info_manager.h"
#include "pgmio_flash_mapping.h"
#include "pgmio_image_sources.h"
#include "pgmio_msg.h"
#include "pgmio_name_tables.h"
#include "pgmio_pcf_info_export.h"
#include "pgmio_pcf_tree.h"
#include "vessick_internal_error.h"
#include "zur_uroice.h"
#include "zur_uroice_index.h"

#include <cstring>
#include <memory>

namespace
{
constexpr int FAMILY_ASC = 10;


// Option 63 is read straight from the option register for these families and rebuilt from the POF
// identifier for the others; options 106 and 131 can be read for these families alone. A family
// added here must lay out its register the way get_bitstream_option_data indexes it.
bool register_family(int family)
{
    switch (family)
    {
    case 7: case 8: case 9: case 14: case 15: case 17: case 18: case 47: case 51: case 53: case 54: case 55:
        return true;
    default:
        return false;
    }
}

// The option-bit kind of the frame generator for a constant-record option; 357 for none.
unsigned fbgen_option_of(int option)
{
    return static_cast<unsigned>(pgmio_pcf_option_to_fbgen_option(PGMIO_PCF_OPTIONS_ENUM(option)));
}

// Bytes of the image's option register that may be read.
std::uint64_t option_reg_bytes(const PGMIO_BITFIELD* image)
{
    // Rounds up to whole bytes, so 33 bits count as 5 bytes, and a size of 32 bits or less, zero
    // included, counts as 4. Both option readers multiply this by 8 to get the limit that a
    // field's last bit is checked against.
    const std::uint64_t bytes = (std::uint64_t(image->get_option_reg_bit_size()) + 7) / 8;
    return bytes < 4 ? 4 : bytes;
}
}  // namespace

// Builds the new tree in a local owner and swaps it into m_pcf_info near the end, so the old tree
// stays in place while generation runs. The swap happens even when generate_tree fails, so a false
// result still leaves a new tree installed. Without a device the tree holds just file and object
// details and the result is true.
bool PGM_CHAIN_ELEMENT::create_pcf_tree(bool from_database)
{
    auto tree = std::make_unique<PGMIO_PCF_INFO>();
    // For an SFL element the tree is generated under the helper image's file name; the element's
    // own path is put back after the swap below.
    if (is_sfl() && m_device != nullptr)
    {
        FIO_PATH helper;
        get_helper_filename(m_device, &helper, false, nullptr);
        tree->set_pof_filename(helper);
    }
    else
        tree->set_pof_filename(m_path);
    if (!m_path.fullpath().empty() && m_bitfield != nullptr)
    {
        tree->set_obj_loaded(true);
        tree->set_obj_security(m_bitfield->get_security());
    }
    bool result = true;
    if (m_device != nullptr)
    {
        if (m_device->is_dovrel_provided())
            tree->set_jtag_device_name(
                FANDLE_DEVICE_GRAMMAR_MGR::get_pgm_name(std::string(m_device->get_name()), false, false));
        else
            tree->set_jtag_device_name(m_device->get_name());
        tree->set_part_type(m_device->get_die_type());
        tree->pcf_available(false);
        // The name is lowered first, so any spelling of "none" skips generation, leaving the tree
        // marked unavailable and the result true.
        if (pgmio_lower(m_device->get_pcf()) != "none")
        {
            // With no file, or when the database is asked for, the constants come from the device
            // alone, and just for devices where is_dovrel_provided() holds. For other devices
            // nothing is generated here and the result stays true. Otherwise the loaded image
            // takes part in building the tree.
            if (m_path.fullpath().empty() || from_database)
            {
                if (m_device->is_dovrel_provided())
                {
                    result = tree->generate_tree(m_device);
                    tree->pcf_available(true);
                }
            }
            else
            {
                result = tree->generate_tree(m_bitfield, m_device, m_user_display_name);
                tree->pcf_available(true);
            }
        }
    }
    // The old tree is destroyed here, so a pointer to it kept by a caller is dead after this call.
    delete m_pcf_info;
    m_pcf_info = tree.release();
    if (is_sfl())
        m_pcf_info->set_pof_filename(m_path);
    get_jtag_bsr();
    return result;
}

// Takes ownership of info. Passing the pointer already held must not free it, hence the
// comparison; passing null drops the current tree.
void PGM_CHAIN_ELEMENT::set_pcf_info(PGMIO_PCF_INFO* info)
{
    if (info != m_pcf_info)
        delete m_pcf_info;
    m_pcf_info = info;
}

// pgmio_user_code_fits dereferences both the device and the image, so the null tests have to stay
// ahead of it. When the check says no, the image's user code is left as it was.
void PGM_CHAIN_ELEMENT::get_usercode_from_pof()
{
    if (!m_path.fullpath().empty() && m_bitfield != nullptr && m_device != nullptr &&
        pgmio_user_code_fits(m_device, m_bitfield))
        m_bitfield->get_jtag_user_code(m_device);
}

// Zero stands for "no file" and "no image" alike, so a caller can't tell those from a checksum
// that happens to be 0. The file kind picks the source: Jam, JBC and EKP files use the Jam
// checksum, a JIC file uses that of its flash part, and the rest are computed for the device, the
// one case where flag matters.
std::uint32_t PGM_CHAIN_ELEMENT::get_checksum(bool flag) const
{
    if (m_path.fullpath().empty())
        return 0;
    if (is_kind(FIO_JAM_EXT) || is_kind(FIO_JBC_EXT) || is_kind(FIO_EKP_EXT))
        return m_bitfield != nullptr ? m_bitfield->get_jam_checksum() : 0;
    if (m_bitfield == nullptr)
        return 0;
    if (is_kind(FIO_JIC_EXT))
    {
        const PGMIO_SEC_BITFIELD* sec = m_bitfield->get_sec_bitfield();
        return sec != nullptr ? sec->get_checksum() : 0;
    }
    return m_bitfield->get_checksum(m_device, flag, false);
}

// Adds up the bit sizes of the frames in m_bv_list. With skip_first, families 16, 23 and 56 leave
// out frame 0: frames of 100, 200 and 300 bits give 500 for them and 600 for other families. A
// missing or empty list gives 0.
std::uint32_t PGM_CHAIN_ELEMENT::get_bitstream_size(bool skip_first) const
{
    if (m_bv_list == nullptr)
        return 0;
    const int family = m_device != nullptr ? static_cast<int>(m_device->get_user_family_type()) : 0;
    const std::size_t from = (skip_first && (family == 16 || family == 23 || family == 56)) ? 1 : 0;
    std::uint32_t total = 0;
    for (std::size_t i = from; i < m_bv_list->size(); ++i)
        total += (*m_bv_list)[i]->get_bit_size();
    return total;
}

std::uint32_t PGM_CHAIN_ELEMENT::get_iocsr_size() const
{
    return m_bitfield != nullptr ? m_bitfield->get_cff_bit_size() : 0;
}

// Copies one option's value into buf, lowest bit first. Besides the result, n_bits tells how a
// lookup in the constant table ended: 0 when the device doesn't list the option, the true size
// when the value was read or the buffer was too short, and 0xFFFFFFFF when the option is listed
// but no branch below can read it. Devices with the fbgen flow leave early and follow the rules of
// get_bitstream_fbgen_option_data.
bool PGM_CHAIN_ELEMENT::get_bitstream_option_data(PGMIO_PCF_OPTIONS_ENUM option, char* buf, std::uint32_t n_bytes,
                                                  std::uint32_t* n_bits) const
{
    if (buf == nullptr || n_bytes == 0 || n_bits == nullptr || m_bitfield == nullptr || m_device == nullptr)
        return false;
    if (m_device->get_fbgen_flow())
    {
        const unsigned kind = fbgen_option_of(static_cast<int>(option));
        if (kind >= 357)
            PGMIO_INTERNAL_ERROR("fbgen_option < UINT(NPCF_OB_DATA_MAX)");
        return get_bitstream_fbgen_option_data(NPCF_OB_DATA_TYPE(kind), buf, n_bytes, n_bits);
    }
    if (!pgmio_device_has_pcf_info(*m_device))
        PGMIO_INTERNAL_ERROR("m_device->get_pcf_info() != 0");
    const std::vector<PGMIO_PCF_FILE_INFO*>* list = pgmio_device_pcf_file_info(*m_device);
    if (list == nullptr)
        PGMIO_INTERNAL_ERROR("pcf_file_info_list != 0");
    if (list->empty())
        PGMIO_INTERNAL_ERROR("pcf_file_info_list->size() > 0");
    const std::vector<PGMIO_PCF_OPTIONS*>* options = list->front()->get_options_list();
    if (options == nullptr)
        PGMIO_INTERNAL_ERROR("pcf_options_list != 0");
    *n_bits = 0;
    const PGMIO_PCF_OPTIONS* found = nullptr;
    // The first descriptor for the option wins; later duplicates are not looked at.
    for (const PGMIO_PCF_OPTIONS* descriptor : *options)
        if (descriptor != nullptr && descriptor->m_option == option)
        {
            found = descriptor;
            break;
        }
    if (found == nullptr)
        return false;
    // 0xFFFF marks a descriptor without a position, which can't be used to index the register.
    if (found->m_position == 0xFFFF)
        PGMIO_INTERNAL_ERROR("(*pcf_options_list_iter)->m_position != 0xffff");
    *n_bits = found->m_size;
    // n_bits is already set, so after a refusal the caller knows what to allocate: a 33-bit option
    // needs 5 bytes.
    if (n_bytes < (std::uint32_t(found->m_size) + 7) / 8)
        return false;
    // The copy loops below only OR in one-bits, so the whole buffer has to start at zero.
    std::memset(buf, 0, n_bytes);
    const int family = static_cast<int>(m_device->get_user_family_type());
    const unsigned char* reg = m_bitfield->get_option_reg_base_address();
    const std::uint64_t reg_bits = option_reg_bytes(m_bitfield) * 8;
    const int id = static_cast<int>(option);
    // These options are single flags taken from the option word. The position is reduced modulo
    // 32, so position 37 tests bit 5.
    if ((id >= 54 && id <= 58) || id == 61 || id == 62 || id == 78)
    {
        if (*n_bits != 1)
            PGMIO_INTERNAL_ERROR("*n_bits == 1");
        buf[0] = static_cast<char>((m_bitfield->get_option_reg() >> (found->m_position % 32)) & 1u);
        return true;
    }
    if (id == 63)
    {
        if (register_family(family))
        {
            // The sum is taken in 64 bits and must stay within the readable register: position 24
            // with 16 bits needs 40, which a 32-bit register can't supply.
            if (reg == nullptr || std::uint64_t(found->m_position) + found->m_size > reg_bits)
                return false;
            for (unsigned i = 0; i < found->m_size; ++i)
            {
                // Bits are numbered from the low end of each byte. With position 13, the first bit
                // comes from bit 5 of reg[1] and lands in bit 0 of buf[0].
                const unsigned b = found->m_position + i;
                if ((reg[b / 8] >> (b % 8)) & 1)
                    buf[i / 8] = static_cast<char>(buf[i / 8] | (1 << (i % 8)));
            }
            return true;
        }
        if (*n_bits > 32)
            PGMIO_INTERNAL_ERROR("*n_bits <= (sizeof(DWORD) << 3)");
        // Older families store the identifier's low byte in every byte of the field.
        const std::uint32_t pof_id = m_bitfield->get_pof_id();
        // Because of i % 8, bits above the low byte are ignored: an identifier of 0x1A5 fills a
        // 16-bit field with A5 A5.
        for (unsigned i = 0; i < found->m_size; ++i)
            if ((pof_id >> (i % 8)) & 1)
                buf[i / 8] = static_cast<char>(buf[i / 8] | (1 << (i % 8)));
        return true;
    }
    if (id == 106 || id == 131)
    {
        // For other families the buffer stays zero. read_image_option relies on that, since it
        // looks at the buffer and not at the result.
        if (!register_family(family))
            return false;
        if (*n_bits != 1)
            PGMIO_INTERNAL_ERROR("*n_bits == 1");
        if (reg == nullptr || found->m_position >= reg_bits)
            return false;
        buf[0] = static_cast<char>((reg[found->m_position / 8] >> (found->m_position % 8)) & 1);
        return true;
    }
    *n_bits = 0xFFFFFFFFu;
    return false;
}

// Joins the register fields of the requested kind, in list order, into one run of bits. Two
// matching fields of 8 and 4 bits give n_bits 12, with the second starting at bit 8 of buf. If a
// later field fails a check, the result is false while buf and n_bits still hold the fields copied
// before it, so the result must be tested first.
bool PGM_CHAIN_ELEMENT::get_bitstream_fbgen_option_data(NPCF_OB_DATA_TYPE kind, char* buf, std::uint32_t n_bytes,
                                                        std::uint32_t* n_bits) const
{
    if (m_device == nullptr || !m_device->get_fbgen_flow())
        PGMIO_INTERNAL_ERROR("m_device->get_fbgen_flow()");
    if (buf == nullptr || n_bytes == 0 || n_bits == nullptr || m_bitfield == nullptr)
        return false;
    const PGMIO_DEVICE_INFO* info = m_device->get_info();
    // Devices with support_ba_flow report no bits at all, and buf is not touched.
    if (info != nullptr && info->support_ba_flow)
    {
        *n_bits = 0;
        return false;
    }
    PGMIO_F2P generator(m_device, m_user_display_name);
    const NPCF_DYN_DATA* option_bits = generator.get_fbgen_option_bits();
    if (option_bits == nullptr)
        PGMIO_INTERNAL_ERROR("fbgen_option_bits != NULL");
    static const std::vector<NPCF_OB_DATA*> no_fields;
    // The shared empty list stands in for a missing one, so the loop runs zero times and the
    // result is false with n_bits 0.
    const std::vector<NPCF_OB_DATA*>* fields =
        option_bits->get_ob_datas() != nullptr ? option_bits->get_ob_datas() : &no_fields;
    std::memset(buf, 0, n_bytes);
    *n_bits = 0;
    const unsigned char* reg = m_bitfield->get_option_reg_base_address();
    const std::uint64_t reg_bits = option_reg_bytes(m_bitfield) * 8;
    bool matched = false;
    for (const NPCF_OB_DATA* field : *fields)
    {
        if (field == nullptr || field->get_ob_data_type() != kind)
            continue;
        const std::uint64_t length = field->get_data_length();
        // Each field is checked to fit the caller's buffer and the register before it is copied.
        if (std::uint64_t(*n_bits) + length > std::uint64_t(n_bytes) * 8)
        {
            PGMIO_INTERNAL_ERROR_NON_FATAL("(*n_bits) <= (n_bytes << 3)");
            return false;
        }
        if (reg == nullptr || std::uint64_t(field->get_bit_index()) + length > reg_bits)
            return false;
        for (std::uint64_t i = 0; i < length; ++i)
        {
            // Source and target are absolute bit numbers. With bit index 10 and 8 bits already
            // written, the first step moves bit 2 of reg[1] to bit 0 of buf[1].
            const std::uint64_t from = field->get_bit_index() + i;
            const std::uint64_t to = *n_bits + i;
            if ((reg[from / 8] >> (from % 8)) & 1)
                buf[to / 8] = static_cast<char>(buf[to / 8] | (1 << (to % 8)));
        }
        *n_bits += static_cast<std::uint32_t>(length);
        matched = true;
    }
    return matched;
}

// Finds the option-bits frame in m_bv_list and has the generator change it there, so the frames
// must already be loaded. n_bits is cleared first, so it is 0 on the early exits.
bool PGM_CHAIN_ELEMENT::modify_option_bit(NPCF_OB_DATA_TYPE kind, unsigned char* data, std::uint32_t n_bytes,
                                          std::uint32_t& n_bits)
{
    n_bits = 0;
    if (m_device == nullptr || !m_device->get_fbgen_flow() || m_bv_list == nullptr)
        return false;
    PGMIO_F2P generator(m_device, m_user_display_name);
    PGMIO_BIT_VECTOR* option_frame = nullptr;
    // The first frame of this block type is the one changed; the search stops there.
    for (PGMIO_BIT_VECTOR* frame : *m_bv_list)
        if (frame->get_fbgen_block_type() == static_cast<std::uint32_t>(NPCF_BLOCK_OPTION_BITS))
        {
            option_frame = frame;
            break;
        }
    if (option_frame == nullptr)
        return false;
    std::uint32_t bits = 0;
    const bool changed = generator.modify_fbgen_option_frame(option_frame, kind, data, n_bytes, &bits, nullptr);
    n_bits = bits;
    if (changed)
    {
        // The range test keeps a kind of 357 or above from indexing past the name table; the
        // message then goes out with an empty name.
        const char* name = static_cast<unsigned>(kind) < 357 ? PGMIO_OB_DATA_NAMES[kind] : "";
        std::unique_ptr<MSG_POST> msg(msg_WPGMIO_UPDATE_OPTION_BIT(
            name, ASHERBYL::convert_byte_array_to_hex_string(data, n_bytes, true, true)));
        if (msg)
            msg->post();
    }
    return changed;
}

// Turns the flash name stored in the image into a catalogue entry, so null can mean no image, no
// flash part or a name the catalogue lacks. The index matters for multi-flash images alone; with a
// single flash it is ignored.
const ZUR_UROICE* PGM_CHAIN_ELEMENT::get_sec_device(unsigned index) const
{
    if (m_bitfield == nullptr)
        return nullptr;
    if (m_bitfield->is_multiple_flash())
    {
        const std::vector<PGMIO_SEC_BITFIELD*>* list = m_bitfield->get_sec_bitfield_list();
        if (list == nullptr)
            return nullptr;
        if (index >= list->size())
            PGMIO_INTERNAL_ERROR("index < sec_bitfield_list->size()");
        return ZUR_UROICE_INDEX::lookup_device((*list)[index]->get_device_name());
    }
    const PGMIO_SEC_BITFIELD* sec = m_bitfield->get_sec_bitfield();
    return sec != nullptr ? ZUR_UROICE_INDEX::lookup_device(sec->get_device_name()) : nullptr;
}

// A name missing from the catalogue is refused before anything changes, since get_sec_device
// resolves the stored name through the same lookup. For a multi-flash image the name goes to the
// flash at the image's current flash index, so that index has to be set beforehand.
bool PGM_CHAIN_ELEMENT::set_sec_device_name(std::string name)
{
    if (ZUR_UROICE_INDEX::lookup_device(name) == nullptr || m_bitfield == nullptr)
        return false;
    if (m_bitfield->is_multiple_flash())
    {
        std::vector<PGMIO_SEC_BITFIELD*>* list = m_bitfield->get_sec_bitfield_list();
        if (list != nullptr)
        {
            if (m_bitfield->get_flash_index() >= list->size())
                PGMIO_INTERNAL_ERROR("flash_index < sec_bitfield_list->size()");
            (*list)[m_bitfield->get_flash_index()]->set_device_name(name);
        }
        return true;
    }
    // A single-flash image may have no flash part yet, so one is created and handed to the image
    // before it is named.
    if (m_bitfield->get_sec_bitfield() == nullptr)
        m_bitfield->set_sec_bitfield(new PGMIO_SEC_BITFIELD(0, false));
    m_bitfield->get_sec_bitfield()->set_device_name(name);
    return true;
}

// Works on the last list entry whatever the current flash index is, so the entry must have been
// added before this call.
bool PGM_CHAIN_ELEMENT::set_last_sec_device_name(std::string name, unsigned)
{
    if (ZUR_UROICE_INDEX::lookup_device(name) == nullptr || m_bitfield == nullptr)
        return false;
    PGMIO_SEC_BITFIELD* last = m_bitfield->get_last_sec_bitfield_list_element();
    if (last == nullptr)
        PGMIO_INTERNAL_ERROR("sec_bitfield_list is not empty");
    last->set_device_name(name);
    return true;
}

// Size and device name are read back from the image for this index, so both must be recorded there
// first.
bool PGM_CHAIN_ELEMENT::init_sec_bitfield(unsigned char* data, unsigned index)
{
    if (m_bitfield == nullptr)
        PGMIO_INTERNAL_ERROR("m_bitfield != NULL");
    return m_bitfield->init_sec_bitfield(m_bitfield->get_sec_bit_size(index), m_bitfield->get_sec_device_name(index),
                                         data);
}

// Returns the single flash behind the image's active-serial device and how many are cascaded. If
// the child's name is a catalogue name followed by "*2" and the image's device has exactly twice
// that flash's bits, the result is that flash with a count of 2. Each null return leaves the count
// at 0.
const ZUR_UROICE* PGM_CHAIN_ELEMENT::get_asc_dev_info(std::uint32_t& cascaded_count)
{
    cascaded_count = 0;
    const ZUR_UROICE* asc = get_sec_device(0);
    if (asc == nullptr || static_cast<int>(asc->get_user_family_type()) != FAMILY_ASC)
        return nullptr;
    const PGMIO_PCF_FILE_INFO* asc_pcf = pgmio_first_pcf_file_info(asc, "pcf_info");
    if (asc_pcf == nullptr)
        return nullptr;
    const std::uint64_t asc_bits = asc_pcf->get_device_bit_count();
    std::string name = get_child_user_display_name(0);
    for (unsigned n = 0; n <= 3; ++n)
    {
        const std::string suffix = "*" + std::to_string(n);
        if (name.size() < suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        // The name comes from the file: a suffix or size that does not describe a cascade of
        // two or three flashes names no device.
        if (n != 2 && n != 3)
            return nullptr;
        // Cutting off the two suffix characters leaves the catalogue name: "ABC*2" becomes "ABC".
        const ZUR_UROICE* single = ZUR_UROICE_INDEX::lookup_device(name.substr(0, name.size() - suffix.size()));
        if (single == nullptr)
            return nullptr;
        const PGMIO_PCF_FILE_INFO* single_pcf = pgmio_first_pcf_file_info(single, "pcf_info");
        // The name alone is not enough: the image device's bit count must equal n single flashes
        // exactly. The product is taken in 64 bits so that three large flashes don't wrap.
        if (single_pcf == nullptr || asc_bits != std::uint64_t(n) * single_pcf->get_device_bit_count())
            return nullptr;
        cascaded_count = n;
        return single;
    }
    // A star that matched no suffix above, as in "ABC*4", is refused here and not taken for a
    // single flash.
    if (name.find('*') != std::string::npos)
        return nullptr;
    cascaded_count = 1;
    return asc;
}

std::uint32_t PGM_CHAIN_ELEMENT::get_asc_mode_info() const
{
    if (m_bitfield == nullptr || m_bitfield->get_sec_bitfield() == nullptr)
        return 0;
    return m_bitfield->get_sec_bitfield()->get_asc_mode_info();
}

// Fetches the reserved block from a flash mapping. The image must have a mapping of its own even
// when a particular flash is asked for. A flash index out of range, or a single-flash image, uses
// the image's mapping. The early false returns leave address and size untouched.
bool PGM_CHAIN_ELEMENT::get_nrb_info(std::uint32_t& address, std::uint32_t& size, std::uint32_t flash_index) const
{
    if (m_bitfield == nullptr || m_bitfield->get_flash_mapping() == nullptr)
        return false;
    const PGMIO_FLASH_MAPPING* mapping = m_bitfield->get_flash_mapping();
    if (m_bitfield->is_multiple_flash() && flash_index < m_bitfield->get_number_of_flash_device())
    {
        const PGMIO_SEC_BITFIELD* sec = m_bitfield->get_sec_bitfield_list_element(flash_index);
        if (sec == nullptr)
            return false;
        mapping = sec->get_flash_mapping();
        if (mapping == nullptr)
            return false;
    }
    const PGMIO_LOGICAL_ADDR_DATA* option = mapping->get_option_data();
    if (option == nullptr)
    {
        // Without option data the outputs get fixed markers, an all-ones address and size 0.
        address = 0xFFFFFFFFu;
        size = 0;
        return false;
    }
    // Address and size are filled in even when the block is not in use, so the result decides
    // whether they count.
    address = option->get_nand_reserved_block_address();
    size = option->get_nand_reserved_block_size();
    return option->is_nand_reserved_block_in_use();
}
