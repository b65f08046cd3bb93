// The chain element: construction, destruction, plain accessors and the two factories.
#include "pgm_chain_element.h"

#include "asherbyl.h"
#include "dev_part_manager.h"
#include "dstr_translator_enums_auto.h"
#include "msg.h"
#include "pgm_name_info.h"
#include "pgmio_bit_vector.h"
#include "pgmio_bitfield.h"
#include "pgmio_chain_element_internal.h"
#include "pgmio_chain_services.h"
#include "pgmio_dev_info_manager.h"
#include "pgmio_flash_mapping.h"
#include "pgmio_image_sources.h"
#include "pgmio_msg.h"
#include "pgmio_pcf_info_export.h"
#include "pgmio_pcf_tree.h"
#include "pgmio_pr_mask.h"
#include "vessick_internal_error.h"
#include "zur_uroice.h"

#include <memory>

// The element keeps the device pointer but does not own it: the destructor leaves m_device alone.
// A null device is allowed and leaves the display name as it was initialised. The PCF info object
// allocated here is owned and is freed by the destructor.
PGM_CHAIN_ELEMENT::PGM_CHAIN_ELEMENT(const ZUR_UROICE* device) : m_device(device)
{
    m_pcf_info = new PGMIO_PCF_INFO();
    if (device != nullptr)
        m_user_display_name = device->get_name();
}

// Reading never allocates. A missing array or an unset slot yields one shared, immutable empty
// child, so callers get a valid reference either way. The slot number is not checked here and must
// be below N_CHILD_SLOTS; child_slot provides such a number, or -1.
const PGM_CHILD_CHAIN_ELEMENT& pgmio_read_child_slot(const PGM_CHILD_CHAIN_ELEMENT* const* slots, unsigned slot)
{
    static const PGM_CHILD_CHAIN_ELEMENT empty;
    return slots != nullptr && slots[slot] != nullptr ? *slots[slot] : empty;
}

// Writing allocates on demand: first the pointer array, then the single child asked for. The array
// is passed by reference so that the new pointer lands in the element, whose destructor frees both
// levels. The same slot limit applies as for reading.
PGM_CHILD_CHAIN_ELEMENT& pgmio_write_child_slot(PGM_CHILD_CHAIN_ELEMENT**& slots, unsigned slot)
{
    // The trailing parentheses zero the array. Without them the unset slots would hold garbage,
    // which the null tests here and in the reader, and the destructor's delete, would take for
    // real children.
    if (slots == nullptr)
        slots = new PGM_CHILD_CHAIN_ELEMENT*[PGM_CHAIN_ELEMENT::N_CHILD_SLOTS]();
    if (slots[slot] == nullptr)
        slots[slot] = new PGM_CHILD_CHAIN_ELEMENT();
    return *slots[slot];
}

// Copying carries nothing over, neither the device nor the owned objects. The destructor deletes
// raw pointers, so two elements sharing them would free the same memory twice.
PGM_CHAIN_ELEMENT::PGM_CHAIN_ELEMENT(const PGM_CHAIN_ELEMENT&) : m_device(nullptr) {}

// Assignment leaves the target untouched for the same ownership reason, so do not rely on it to
// duplicate an element.
PGM_CHAIN_ELEMENT& PGM_CHAIN_ELEMENT::operator=(const PGM_CHAIN_ELEMENT&)
{
    return *this;
}

PGM_CHAIN_ELEMENT::~PGM_CHAIN_ELEMENT()
{
    delete m_bitfield;
    m_bitfield = nullptr;
    delete m_pcf_info;
    m_pcf_info = nullptr;
    delete m_sensitivity_map;
    m_sensitivity_map = nullptr;
    delete m_pr_mask;
    m_pr_mask = nullptr;
    delete m_preservation_mask;
    m_preservation_mask = nullptr;
    delete m_jtag_bsr;
    m_jtag_bsr = nullptr;
    if (m_children != nullptr)
    {
        // Slots that were never written are null, and deleting null does nothing, so the loop
        // needs no test of its own.
        for (unsigned i = 0; i < N_CHILD_SLOTS; ++i)
            delete m_children[i];
        delete[] m_children;
        m_children = nullptr;
    }
    delete[] m_iv;
    delete[] m_swizzled_iv;
    if (m_bv_list != nullptr)
    {
        // The list's contents are cleared while the list still exists; deleting the list first
        // would leave clear_bv_list nothing to walk.
        clear_bv_list();
        delete m_bv_list;
        m_bv_list = nullptr;
    }
    delete m_pre_merged_bitfield;
    delete[] m_w4_info;
    if (m_cram_map != nullptr)
    {
        // The map is an array of m_n_cram_map separately allocated rows. A map with a zero count
        // would mean rows that cannot be released, so the two members must be set together.
        if (m_n_cram_map == 0)
            PGMIO_INTERNAL_ERROR("m_n_cram_map > 0");
        for (std::uint32_t i = 0; i < m_n_cram_map; ++i)
            delete[] m_cram_map[i];
        delete[] m_cram_map;
    }
    delete m_bit_access;
    delete[] m_isp_clamp_bsr_data;
    release_keys();
}

// The element takes ownership of the object passed in and frees the one it replaces. Passing the
// current pointer again must keep it alive, hence the comparison; null simply drops the old
// object.
void PGM_CHAIN_ELEMENT::set_bit_access(PGMIO_FBGEN_BIT_ACCESS* access)
{
    if (access != m_bit_access)
        delete m_bit_access;
    m_bit_access = access;
}

// Every key slot is wiped and released as delete_key does.
void PGM_CHAIN_ELEMENT::release_keys()
{
    for (int k = 0; k < 4; ++k)
        delete_key(PGM_AES_KEY_TYPE(k));
}

// Going through c_str() cuts the name at its first NUL, so a name padded with trailing zero bytes
// is stored without them.
void PGM_CHAIN_ELEMENT::set_user_display_name(const std::string& name)
{
    m_user_display_name = std::string(name.c_str());
}

// The flash accessors from here to set_multiple_flash_true forward to the image. Without an image
// the getters answer 0 or false and the setters do nothing, so a value set before the image is
// attached is lost.
unsigned PGM_CHAIN_ELEMENT::get_number_of_flash_device() const
{
    return m_bitfield != nullptr ? m_bitfield->get_number_of_flash_device() : 0;
}

void PGM_CHAIN_ELEMENT::set_number_of_flash_device(unsigned n)
{
    if (m_bitfield != nullptr)
        m_bitfield->set_number_of_flash(n);
}

void PGM_CHAIN_ELEMENT::add_one_flash_device()
{
    if (m_bitfield != nullptr)
        m_bitfield->add_one_flash_device();
}

unsigned PGM_CHAIN_ELEMENT::get_flash_index() const
{
    return m_bitfield != nullptr ? m_bitfield->get_flash_index() : 0;
}

void PGM_CHAIN_ELEMENT::set_flash_index(unsigned index)
{
    if (m_bitfield != nullptr)
        m_bitfield->set_flash_index(index);
}

bool PGM_CHAIN_ELEMENT::is_multiple_flash() const
{
    return m_bitfield != nullptr && m_bitfield->is_multiple_flash();
}

void PGM_CHAIN_ELEMENT::set_multiple_flash_true()
{
    if (m_bitfield != nullptr)
        m_bitfield->set_multiple_flash_true();
}

// Builds the extension with a leading dot: an extension of "POF" gives ".pof" when lower is true
// and ".POF" otherwise. An element without a path gives an empty string rather than a lone dot.
std::string PGM_CHAIN_ELEMENT::file_kind(bool lower) const
{
    if (m_path.fullpath().empty())
        return std::string();
    std::string kind = "." + m_path.extension();
    if (lower)
        for (char& c : kind)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return kind;
}

// Only the file's extension decides, not its content. The file's side is lowered before the
// comparison, so ".POF" and ".pof" are the same kind, and an element without a path is of no kind.
bool PGM_CHAIN_ELEMENT::is_kind(int fio_kind) const
{
    return !m_path.fullpath().empty() && file_kind(true) == FIO_EXTENSION_TYPE_INFO::get_extension_string(fio_kind);
}

// Two absences are treated differently: a device without PCF info is an internal error reported
// with the caller's text, while an empty list gives null, which callers must handle. The device
// itself must not be null.
const PGMIO_PCF_FILE_INFO* pgmio_first_pcf_file_info(const ZUR_UROICE* device, const char* missing_container)
{
    if (!pgmio_device_has_pcf_info(*device))
        PGMIO_INTERNAL_ERROR(missing_container);
    const std::vector<PGMIO_PCF_FILE_INFO*>* list = pgmio_device_pcf_file_info(*device);
    if (list == nullptr || list->empty())
        return nullptr;
    return list->front();
}

// This factory works from an image already in memory. It attaches a copy, so the caller keeps
// ownership of the image it passed, and compression is switched off on the copy alone when the
// element does not allow it. The last parameter is unused.
bool PGM_CHAIN_ELEMENT::create_chain_element(PGM_CHAIN_ELEMENT* element, const ZUR_UROICE* device,
                                             const PGMIO_BITFIELD* image, bool)
{
    if (device == nullptr)
        PGMIO_INTERNAL_ERROR("device != NULL");
    if (image == nullptr)
        PGMIO_INTERNAL_ERROR("bitfield != NULL");
    element->set_device(device);
    PGMIO_BITFIELD* copy = new PGMIO_BITFIELD(*image, 0);
    if (!element->bitstream_compression_allowed())
        copy->set_on_chip_cmp(false);
    element->set_bitfield(copy);
    element->m_bitstream_mode = PGMIO_CONFIG_SCHEME(23);
    return true;
}

namespace
{
// What the reader handed out and the factory has not attached yet.
struct PGMIO_READ_RESULT
{
    // The image, the map and the two masks belong to this struct until the factory hands them to
    // the element; the device is only referenced. After the hand-over release() must not be
    // called, or the element would be left with dangling pointers.
    PGMIO_BITFIELD* image = nullptr;
    const ZUR_UROICE* device = nullptr;
    std::string device_name;
    PGMIO_SENSITIVITY_MAP* map = nullptr;
    PGMIO_PR_MASK* pr_mask = nullptr;
    PGMIO_REGION_MASK* region_mask = nullptr;
    FIO_PATH found_at;

    void release()
    {
        delete image;
        delete map;
        delete pr_mask;
        delete region_mask;
        image = nullptr;
        map = nullptr;
        pr_mask = nullptr;
        region_mask = nullptr;
    }
};

// An empty mask places no restriction, and schemes 0 and 14 pass whatever the mask says. Otherwise
// the bit numbered by the scheme must be set in the mask.
bool scheme_supported(std::uint32_t mask, int scheme)
{
    if (mask == 0 || scheme == 0 || scheme == 14)
        return true;
    // Shifting a 32-bit value by a negative amount or by 32 or more is undefined, so such schemes
    // are refused before the shift.
    if (scheme < 0 || scheme >= 32)
        return false;
    std::uint32_t wanted = 1u << scheme;
    // Schemes 6 and 10 stand in for each other: either bit satisfies either scheme. With mask
    // 0x400 and scheme 6, wanted is 0x440 and the common bit 0x400 accepts it.
    if (scheme == 6 || scheme == 10)
        wanted = (1u << 6) | (1u << 10);
    return (mask & wanted) != 0;
}

// Replaces the file's image by the device's SFL helper image carrying the file's flash data.
// False, after a message, when the helper cannot be had or the file does not fit it.
bool take_sfl_helper(PGMIO_READ_RESULT& read, const FIO_PATH& file_path)
{
    PGMIO_SEC_BITFIELD* sec = read.image->get_sec_bitfield();
    if (sec == nullptr || read.image->get_sec_base_address(0) == nullptr)
    {
        std::unique_ptr<MSG_E> msg(msg_EPGMIO_CRC_ERROR(file_path.fullpath()));
        msg->post();
        return false;
    }
    FIO_PATH helper_path;
    PGM_CHAIN_ELEMENT::get_helper_filename(read.device, &helper_path, false, nullptr);
    if (helper_path.fullpath().empty() || !FIO_FILE_SYSTEM::exists(helper_path.fullpath()))
    {
        std::unique_ptr<MSG_E> msg(msg_EPGMIO_CANNOT_LOCATE_SFL_IMAGE(helper_path.fullpath()));
        msg->post();
        return false;
    }
    PGMIO_BITFIELD* helper = nullptr;
    const ZUR_UROICE* helper_device = nullptr;
    std::string helper_name;
    std::int64_t helper_time = 0;
    if (!PGMIO_DEVICE_FILE_READER::read_file(helper_path, &helper_time, &helper, &helper_device, FIO_PATH(),
                                             &helper_name, false, nullptr, false, nullptr, false, nullptr, nullptr))
        return false;
    // The helper must have exactly as many bits as the image it replaces. A rejected helper is
    // freed here because it has not entered the result yet; deleting null is harmless.
    if (helper == nullptr || helper->get_bit_size() != read.image->get_bit_size())
    {
        delete helper;
        std::unique_ptr<MSG_E> msg(msg_EPGMIO_CRC_ERROR(helper_path.fullpath()));
        msg->post();
        return false;
    }
    // The flash data is copied, and the creator and comment are read, before the file's image is
    // deleted below. Reversing that order would read freed memory.
    helper->set_sec_bitfield(new PGMIO_SEC_BITFIELD(*sec));
    helper->set_read_file_creator(read.image->get_read_file_creator());
    helper->set_comment(read.image->get_comment());
    delete read.image;
    read.image = helper;
    read.image->set_sfl_flag(true);
    return true;
}
}  // namespace

// Works in stages: read the element's file, check it against its device, hand the results over to
// the element, convert the frames, then optionally build the constant tree and check integrity. An
// element without a path skips to the last stages. Up to the hand-over each failure frees what was
// read and leaves the element's image alone.
bool PGM_CHAIN_ELEMENT::create_chain_element(PGM_CHAIN_ELEMENT* element, bool build_constant_tree,
                                             FIO_PATH* search_path, bool create_pgm_bitstream,
                                             PGMIO_CONFIG_SCHEME scheme, bool short_missing_message,
                                             bool reader_flag)
{
    if (element == nullptr)
        PGMIO_INTERNAL_ERROR("element != NULL");
    FIO_PATH search;
    if (search_path != nullptr)
        search = *search_path;
    bool result = true;
    if (!element->m_path.fullpath().empty())
    {
        PGMIO_READ_RESULT read;
        if (!PGMIO_DEVICE_FILE_READER::read_file(element->m_path, &element->m_filetime, &read.image, &read.device,
                                                 search, &read.device_name, reader_flag, &read.map, false,
                                                 &read.pr_mask, short_missing_message, &read.region_mask,
                                                 &read.found_at))
        {
            read.release();
            return false;
        }
        // The reader can succeed without producing both an image and a device. Each is
        // dereferenced below, so either one missing ends the call with a message.
        if (read.image == nullptr || read.device == nullptr)
        {
            read.release();
            std::unique_ptr<MSG_E> msg(msg_EPGMIO_CRC_ERROR(element->m_path.fullpath()));
            msg->post();
            return false;
        }
        if (read.device->is_dovrel_provided())
        {
            const PGMIO_PCF_FILE_INFO* pcf =
                pgmio_first_pcf_file_info(read.device, "zur_uroice->get_pcf_info() != NULL");
            // With an empty PCF list both checks are skipped and the device is accepted. Otherwise
            // both run, so one file can produce both messages before it is refused.
            if (pcf != nullptr)
            {
                if (!scheme_supported(pcf->get_prog_mode_mask(), scheme))
                {
                    std::unique_ptr<MSG_O> prompt(msg_OPGMIO_DEVICE_DOES_NOT_SUPPORT_MODE(read.device->get_name()));
                    prompt->prompt();
                    result = false;
                }
                if (!pcf->get_enable_f2p())
                {
                    msg_local_debug(PGMIO_MODULE_TAG, 1, "F2P Automatically Disabled");
                    std::unique_ptr<MSG_E> msg(msg_EPGMIO_UNSUPPORTED_DEVICE(read.device->get_name()));
                    msg->post();
                    result = false;
                }
            }
        }
        // A JIC is recognised by the element's file; the element has no image of it yet.
        if (result && element->is_sfl())
            result = take_sfl_helper(read, element->m_path);
        if (result && !pgmio_user_code_fits(read.device, read.image))
        {
            // The image is too small to hold its device's user code: the file is damaged.
            std::unique_ptr<MSG_E> msg(msg_EPGMIO_CRC_ERROR(element->m_path.fullpath()));
            msg->post();
            result = false;
        }
        if (!result)
        {
            read.release();
            return false;
        }
        // The reader may have found the file elsewhere. The path is replaced before the is_kind
        // tests further down, which therefore judge the file actually read.
        if (!read.found_at.fullpath().empty())
        {
            element->m_path = read.found_at;
            element->m_auto_search_file = true;
        }
        element->set_device(read.device);
        // In these two pairs the file names one part and the reader resolved it to a different
        // device, so the display name follows the file rather than the device.
        if (read.device_name == "TK2WQZ60HM484R4" && read.device->get_name() == "TK1JRZ60HM484")
            element->m_user_display_name = "TK2WQZ60HM484";
        else if (read.device_name == "TK4WQZ290BM45" && read.device->get_name() == "TK4WQZ530BM45")
            element->m_user_display_name = "TK4WQZ290BM45";
        PGMIO_SEC_BITFIELD* sec = read.image->get_sec_bitfield();
        if (sec != nullptr && sec->get_flash_mapping() != nullptr &&
            sec->get_flash_mapping()->get_pcf_file_info() == nullptr)
            sec->get_flash_mapping()->set_pcf_file_info(
                pgmio_first_pcf_file_info(read.device, "zur_uroice->get_pcf_info() != NULL"));
        // A NAND name settles the loader kind: only the NAND child flag stays set, and the flags
        // for the other kinds and for loader IP are cleared.
        if (read.device_name.find("NAND") != std::string::npos)
        {
            element->m_has_npfl_child = true;
            element->m_has_pfl_child = false;
            element->m_has_qpfl_child = false;
            element->m_pfl_ip_present = false;
            element->m_qpfl_ip_present = false;
            element->m_npfl_ip_present = false;
        }
        // Ownership passes to the element from here on. That is why the later failure return does
        // not call release(): the element's destructor frees these objects.
        element->set_bitfield(read.image);
        element->m_sensitivity_map = read.map;
        element->m_pr_mask = read.pr_mask;
        element->m_preservation_mask = read.region_mask;
        element->m_bitstream_mode = scheme;
        const int part = DEV_PART_MANAGER::get_part_enum_by_string(read.device_name);
        // When the name resolves to no usable part, no trait can be looked up. The
        // engineering-sample flag is then cleared unless the file is an EKP or the name itself
        // marks a sample; otherwise its earlier value stands.
        if (part == DEV_PART_GENERIC || part == DEV_PART_INVALID || part >= DEV_PART_MAX || part < 0)
        {
            if (!element->is_kind(FIO_EKP_EXT) && !PGM_NAME_INFO::IS_ANY_ES(read.device_name, nullptr, nullptr))
                element->m_es_pof = false;
        }
        else
        {
            const bool es = DEV_PART_MANAGER::test_part_trait_of(part, DEV_PART_TRAIT_ENGINEERING_SAMPLE);
            const bool blekform = DEV_PART_MANAGER::test_part_trait_of(part, DEV_PART_TRAIT_HAS_BLEKFORM_SUPPORT);
            if (es || blekform)
                element->m_user_display_name = read.device_name;
            element->m_es_pof = es;
            element->m_device_full_name = read.device_name;
        }
        const PGMIO_DEVICE_INFO* info = element->m_device->get_info();
        const bool skip_pof = element->is_kind(FIO_POF_EXT) && info != nullptr && info->skip_pof_bitstream_conversion;
        // An image that its device's converter refuses is of no use in any output: the
        // converter has said why.
        if (!element->is_kind(FIO_MSF_EXT) && !skip_pof && !element->generate_bv_list(create_pgm_bitstream))
            return false;
    }
    if (build_constant_tree && !element->is_kind(FIO_JAM_EXT) && !element->is_kind(FIO_JBC_EXT) &&
        !element->is_kind(FIO_RBF_EXT))
    {
        result = element->create_pcf_tree(false);
        element->get_usercode_from_pof();
    }
    // This comes last because the check reads the attached image and updates its remote-update and
    // mode settings. Its answer becomes the result of the whole call.
    if (result && element->is_quillstoke(true))
        result = element->check_qx_integrity(ASHERBYL_INI::get_boolean(3, false));
    return result;
}
