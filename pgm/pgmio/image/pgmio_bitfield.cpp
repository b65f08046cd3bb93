// Programming images: construction, copies, sections and secondary images.
#include "pgmio_bitfield.h"

#include "gfpdb.h"
#include "pgmio_bit_ops.h"
#include "pgmio_bitfield_internal.h"
#include "pgmio_flash_mapping.h"
#include "pgmio_image_memory.h"
#include "pgmio_image_sources.h"
#include "pgmio_msg.h"
#include "pgmio_pcf_info_export.h"
#include "pgmio_post_message.h"
#include "vessick_internal_error.h"
#include "zur_uroice.h"
#include "zur_uroice_index.h"

#include <cstring>

namespace
{
// A copy of n bytes of data in a new array, or null for none.
unsigned char* pgmio_dup(const unsigned char* data, std::uint64_t n)
{
    // A missing section and a section of no bytes both become null, the form in which an absent
    // section is stored. Otherwise the source must hold all n bytes.
    if (data == nullptr || n == 0)
        return nullptr;
    unsigned char* copy = new unsigned char[n];
    std::memcpy(copy, data, n);
    return copy;
}

// Takes ownership of data, which must come from new[] because it is later released with delete[].
// The comparison lets a caller pass the buffer already held; without it that buffer would be freed
// and then kept.
void pgmio_replace(unsigned char*& member, unsigned char* data)
{
    if (member != data)
        delete[] member;
    member = data;
}

// Bytes of a section: every byte 0xFF with the bits past n_bits cleared, or 0.
void pgmio_fill_section(unsigned char* data, std::uint64_t n_bits, bool fill)
{
    const std::uint64_t n = pgmio_section_bytes(n_bits);
    std::memset(data, fill ? 0xFF : 0, n);
    // For 10 bits the bytes become 0xFF 0x03. A remainder implies at least one byte, so n - 1 is a
    // valid index.
    if (fill && n_bits % 8 != 0)
        data[n - 1] = static_cast<unsigned char>((1u << (n_bits % 8)) - 1);
}

// The caller owns the returned array; a section of no bits gets no storage.
unsigned char* pgmio_new_section(std::uint64_t n_bits, bool fill)
{
    if (n_bits == 0)
        return nullptr;
    unsigned char* data = new unsigned char[pgmio_section_bytes(n_bits)];
    pgmio_fill_section(data, n_bits, fill);
    return data;
}
}  // namespace

// ===========================================================================
// PGMIO_SEC_BITFIELD
// ===========================================================================

PGMIO_SEC_BITFIELD::PGMIO_SEC_BITFIELD(unsigned long bit_size, bool fill)
    : m_bit_size(static_cast<std::uint32_t>(bit_size)),
      m_flash_mapping(nullptr), m_fl_ver(0), m_sfl(false), m_pfl(false), m_pfl_ip_version(0), m_checksum(0),
      m_pfl_dual_cfi(false), m_pfl_dual_cfi_lower_word(true), m_nand_pof_file(false), m_asc_mode_info(0)
{
    // The initialiser list has already narrowed the size, so the test has to use the parameter.
    PGMIO_ASSERT(bit_size <= 0xFFFFFFFFul);
    pgmio_fill_new_image(m_data, pgmio_section_bytes(bit_size), fill ? 0xFF : 0);
    // The byte sum of a filled image, worked out without reading it: 16 bits give 2 * 255 + 1 - 1
    // = 510. The product is formed in 64 bits because it can exceed 32 bits, and the sum is then
    // kept modulo 2^32.
    if (fill)
        m_checksum = static_cast<std::uint32_t>((std::uint64_t(bit_size) / 8) * 255 + (1u << (bit_size % 8)) - 1);
}

// The mapping starts as null and is cloned in the body, because each image deletes its own
// mapping; sharing the pointer would free it twice.
PGMIO_SEC_BITFIELD::PGMIO_SEC_BITFIELD(const PGMIO_SEC_BITFIELD& other)
    : m_data(other.m_data), m_bit_size(other.m_bit_size), m_device_name(other.m_device_name),
      m_flash_mapping(nullptr), m_fl_ver(other.m_fl_ver), m_sfl(other.m_sfl), m_pfl(other.m_pfl),
      m_pfl_ip_version(other.m_pfl_ip_version), m_checksum(other.m_checksum), m_pfl_dual_cfi(other.m_pfl_dual_cfi),
      m_pfl_dual_cfi_lower_word(other.m_pfl_dual_cfi_lower_word), m_nand_pof_file(other.m_nand_pof_file),
      m_asc_mode_info(other.m_asc_mode_info)
{
    // Only an image with bits is required to have storage behind it, in the source as well as in
    // the copy.
    if (m_bit_size != 0)
    {
        PGMIO_ASSERT(get_base_address() != NULL);
        PGMIO_ASSERT(other.get_base_address() != NULL);
    }
    if (other.m_flash_mapping != nullptr)
        m_flash_mapping = new PGMIO_FLASH_MAPPING(*other.m_flash_mapping);
}

PGMIO_SEC_BITFIELD& PGMIO_SEC_BITFIELD::operator=(const PGMIO_SEC_BITFIELD& other)
{
    if (this == &other)
        return *this;
    // Cloned before any member changes, so a failure while copying the mapping leaves this image
    // as it was. The old mapping is deleted at the end.
    PGMIO_FLASH_MAPPING* mapping =
        other.m_flash_mapping != nullptr ? new PGMIO_FLASH_MAPPING(*other.m_flash_mapping) : nullptr;
    m_data = other.m_data;
    m_bit_size = other.m_bit_size;
    m_device_name = other.m_device_name;
    m_fl_ver = other.m_fl_ver;
    m_sfl = other.m_sfl;
    m_pfl = other.m_pfl;
    m_pfl_ip_version = other.m_pfl_ip_version;
    m_checksum = other.m_checksum;
    m_pfl_dual_cfi = other.m_pfl_dual_cfi;
    m_pfl_dual_cfi_lower_word = other.m_pfl_dual_cfi_lower_word;
    m_nand_pof_file = other.m_nand_pof_file;
    m_asc_mode_info = other.m_asc_mode_info;
    delete m_flash_mapping;
    m_flash_mapping = mapping;
    return *this;
}

PGMIO_SEC_BITFIELD::~PGMIO_SEC_BITFIELD()
{
    delete m_flash_mapping;
}

// The image takes ownership of the mapping and deletes the one it had. Passing the mapping already
// held is allowed and changes nothing.
void PGMIO_SEC_BITFIELD::set_flash_mapping(PGMIO_FLASH_MAPPING* option)
{
    PGMIO_ASSERT(option != NULL);
    if (option != m_flash_mapping)
        delete m_flash_mapping;
    m_flash_mapping = option;
}

// Leaves option with the caller. The clone is made before the old mapping is deleted, so option
// may be the image's own mapping.
void PGMIO_SEC_BITFIELD::copy_flash_mapping(const PGMIO_FLASH_MAPPING* option)
{
    PGMIO_ASSERT(option != NULL);
    PGMIO_FLASH_MAPPING* copy = new PGMIO_FLASH_MAPPING(*option);
    delete m_flash_mapping;
    m_flash_mapping = copy;
}

// Reads the version from the image itself, in the byte 0x80 past the start of the option data: a
// start of 0x10000 reads byte 0x10080. The result is 0 when the image is empty, the mapping has no
// option data or the byte lies past the end.
std::uint16_t PGMIO_SEC_BITFIELD::get_pfl_ip_version() const
{
    if (m_bit_size == 0)
        return 0;
    const PGMIO_FLASH_MAPPING* flash_map = m_flash_mapping;
    // An image with bits must have been given a mapping before this is called; only the empty
    // image is excused above.
    PGMIO_ASSERT(flash_map != NULL);
    if (flash_map->get_option_data() == nullptr)
        return 0;
    // Added in 64 bits, so that a start near 2^32 cannot wrap round to a low offset and pass the
    // bound test.
    const std::uint64_t at = std::uint64_t(flash_map->get_option_start_address()) + 0x80;
    if (at >= m_data.size())
        return 0;
    // A byte of 0xFF is reported as version 1; other values are returned as stored.
    return m_data[at] == 0xFF ? 1 : m_data[at];
}

// Packs the loader kind into the low byte, 1 for m_pfl and 0 for m_sfl, with m_fl_ver above it:
// version 3 with m_pfl gives 0x301. If both flags are set, m_pfl decides.
std::uint32_t PGMIO_SEC_BITFIELD::get_jic_scheme_tag_data() const
{
    if (m_pfl)
        return (std::uint32_t(m_fl_ver) << 8) | 1;
    if (m_sfl)
        return std::uint32_t(m_fl_ver) << 8;
    PGMIO_INTERNAL_ERROR("flash loader type is not set");
}

// The inverse of get_jic_scheme_tag_data: 0x301 sets m_pfl and version 3. A kind other than 0 or 1
// clears both flags, and the getter then raises its internal error. Bits 16 and up of the value
// are dropped.
void PGMIO_SEC_BITFIELD::set_jic_scheme_tag_data(std::uint32_t value)
{
    const std::uint32_t kind = value & 0xFF;
    m_sfl = kind == 0;
    m_pfl = kind == 1;
    m_fl_ver = static_cast<std::uint8_t>(value >> 8);
}

// Summed afresh from the stored bytes at each call; the m_checksum member is neither read nor
// updated.
std::uint32_t PGMIO_SEC_BITFIELD::get_byte_sum() const
{
    return pgmio_byte_sum(m_data.data(), m_data.size());
}

// ===========================================================================
// PGMIO_BITFIELD: construction
// ===========================================================================

PGMIO_BITFIELD::PGMIO_BITFIELD(const std::string& creator, unsigned long bit_size, bool fill,
                               unsigned long cff_bit_size, bool cff_fill, unsigned long unvm_bit_size, bool unvm_fill,
                               unsigned long option_reg_bit_size, bool option_reg_fill)
    : m_bit_size(static_cast<std::uint32_t>(bit_size)), m_cff_bit_size(static_cast<std::uint32_t>(cff_bit_size)),
      m_eram_bit_size(0), m_mcu_bit_size(0), m_unvm_bit_size(static_cast<std::uint32_t>(unvm_bit_size)), m_n_keys(0),
      m_n_key_bits(0), m_n_fuse_bits(0), m_n_iv_bits(0), m_tck_freq(0), m_sld_tag_size(0), m_cff_data(nullptr),
      m_eram_data(nullptr), m_mcu_data(nullptr), m_unvm_data(nullptr), m_key_data(nullptr), m_fuse_data(nullptr),
      m_init_iv_data(nullptr), m_swizzled_iv_data(nullptr), m_sld_tag_data(nullptr), m_creator(creator),
      m_comment("Untitled"), m_icd_device_name("Unspecified"), m_icd_version("Unspecified"),
      m_debug_files_data(nullptr), m_debug_files_size(0), m_prpof_id(0), m_prog_mode(PGMIO_CONFIG_SCHEME(23)),
      m_unvm_available_bit_size(0), m_jtag_user_code(0), m_option_reg_value(option_reg_fill ? 0xFFFFFFFFu : 0),
      m_pof_id(1), m_option_reg_bit_size(static_cast<std::uint32_t>(option_reg_bit_size)),
      m_option_reg_array(nullptr), m_option_reg_shadow(nullptr), m_option_reg_n_bytes(0),
      m_option_reg_shadow_n_bytes(0), m_security(0),
      m_jam_buffer(nullptr), m_jam_device_type(0), m_jam_checksum(0), m_crc_value(0), m_sec_bitfield(nullptr),
      m_sec_bitfield_list(new std::vector<PGMIO_SEC_BITFIELD*>()), m_n_flash(0), m_multiple_flash(false),
      m_flash_index(0), m_first_sfl_instance_version(0), m_qevii_automotive(false), m_checksum_action(false),
      m_remote_update(false), m_local_update(false), m_upd_page_data_only(false), m_on_chip_cmp(false),
      m_dcmp_during_pr(false), m_decrypt_during_pr(false), m_ocpp(false), m_pfl_flag(false), m_sfl_flag(false),
      m_qpfl_flag(false), m_tainted_flag(false), m_pr_regions_vertical_overlap(false), m_prpof_id_valid(false),
      m_qx_ekp_icb_data(nullptr), m_qx_ekp_backup_data(nullptr), m_qx_ekp_backup_address(nullptr),
      m_icb_data(nullptr), m_icb_data_bit_size(0)
{
    // The members were narrowed in the initialiser list, so the parameters are what must be
    // checked here.
    PGMIO_ASSERT(bit_size <= 0xFFFFFFFFul && cff_bit_size <= 0xFFFFFFFFul && unvm_bit_size <= 0xFFFFFFFFul &&
                 option_reg_bit_size <= 0xFFFFFFFFul);
    pgmio_fill_new_image(m_data, pgmio_section_bytes(bit_size), fill ? 0xFF : 0);
    // Clears the bits past the end, as pgmio_fill_section does for the other sections: 12 bits end
    // in 0x0F. A remainder means there is at least one byte, so back() is valid.
    if (fill && bit_size % 8 != 0)
        m_data.back() = static_cast<unsigned char>((1u << (bit_size % 8)) - 1);
    m_cff_data = pgmio_new_section(cff_bit_size, cff_fill);
    m_unvm_data = pgmio_new_section(unvm_bit_size, unvm_fill);

    // A register without a size still gets storage for 32 bits, while m_option_reg_bit_size itself
    // stays 0.
    const std::uint64_t reg_bits = option_reg_bit_size != 0 ? option_reg_bit_size : 32;
    // 40 bits take 5 bytes, but 8 bits take 4 rather than 1, because the register is also accessed
    // as a 32-bit word.
    m_option_reg_n_bytes = std::max<std::uint64_t>(pgmio_section_bytes(reg_bits), 4);
    m_option_reg_array = new unsigned char[m_option_reg_n_bytes]();
    pgmio_fill_section(m_option_reg_array, reg_bits, option_reg_fill);
    m_option_reg_shadow_n_bytes = m_option_reg_n_bytes;
    // The shadow starts at zero whatever option_reg_fill says.
    m_option_reg_shadow = new unsigned char[m_option_reg_shadow_n_bytes]();

    // Same length as the main data, with at least one byte so that an empty image also gets a
    // non-null buffer.
    if (creator == "JAM")
        m_jam_buffer = new unsigned char[m_data.size() == 0 ? 1 : m_data.size()]();
}

// Delegates with a main size of 0 so that no time goes into filling bytes that will be
// overwritten, then sets the real size. The caller has to write the main bytes before reading
// them.
PGMIO_BITFIELD::PGMIO_BITFIELD(UNFILLED_T, const std::string& creator, unsigned long bit_size,
                               unsigned long cff_bit_size, unsigned long option_reg_bit_size)
    : PGMIO_BITFIELD(creator, 0, false, cff_bit_size, false, 0, false, option_reg_bit_size, false)
{
    PGMIO_ASSERT(bit_size <= 0xFFFFFFFFul);
    m_bit_size = static_cast<std::uint32_t>(bit_size);
    pgmio_unfilled_new_image(m_data, pgmio_section_bytes(bit_size));
    // The delegated constructor saw an empty image and made a buffer of one byte, so it is
    // replaced by one of the real length.
    if (m_jam_buffer != nullptr)
    {
        delete[] m_jam_buffer;
        m_jam_buffer = new unsigned char[m_data.size() == 0 ? 1 : m_data.size()]();
    }
}

// A bit_size of 0 stands for the source's own size; another value resizes only the main data,
// while the other sections keep their sizes.
PGMIO_BITFIELD::PGMIO_BITFIELD(const PGMIO_BITFIELD& bf, unsigned long bit_size)
    : PGMIO_BITFIELD(bf, bit_size, MAIN_BYTES::COPIED)
{
}

PGMIO_BITFIELD::PGMIO_BITFIELD(UNFILLED_T, const PGMIO_BITFIELD& bf) : PGMIO_BITFIELD(bf, 0, MAIN_BYTES::UNSET)
{
}

// Inside the constructor bf is an lvalue, so the delegation copies everything except the main
// bytes, and take_main then moves those. The source keeps its other sections.
PGMIO_BITFIELD::PGMIO_BITFIELD(TAKE_MAIN_T, PGMIO_BITFIELD&& bf) : PGMIO_BITFIELD(bf, 0, MAIN_BYTES::NONE)
{
    take_main(bf);
}

// Moves the main bytes over without copying them and leaves the source with an empty image of 0
// bits. Only the main data and its size change hands.
void PGMIO_BITFIELD::take_main(PGMIO_BITFIELD& source)
{
    // Swapping with itself and then emptying the source would lose the image.
    if (&source == this)
        return;
    m_data.swap(source.m_data);
    m_bit_size = source.m_bit_size;
    // The bytes the copy would have: as many as the bits need, zero-padded.
    m_data.resize(pgmio_section_bytes(m_bit_size), 0);
    // After the swap the source holds this image's former bytes. Exchanging them with a temporary
    // releases them at the end of this statement, which clear() would not guarantee.
    decltype(m_data)().swap(source.m_data);
    source.m_bit_size = 0;
}

// Once the delegated constructor has finished, the object counts as constructed, so the destructor
// cleans up if a later step throws; that needs each owned pointer to be null or valid throughout.
// Members not assigned below keep the defaults given there, m_creator and m_comment among them, so
// a new member has to be added here to be copied.
PGMIO_BITFIELD::PGMIO_BITFIELD(const PGMIO_BITFIELD& bf, unsigned long bit_size, MAIN_BYTES main)
    : PGMIO_BITFIELD("Programmer", 0)
{
    // The constructor above gave a register of 32 bits; the copy takes the source's.
    delete[] m_option_reg_array;
    delete[] m_option_reg_shadow;
    // Both pointers have to be null from here on: a source whose register has no size leaves them
    // so, and the destructor would otherwise free them again.
    m_option_reg_array = nullptr;
    m_option_reg_shadow = nullptr;
    m_option_reg_n_bytes = 0;
    m_option_reg_shadow_n_bytes = 0;

    PGMIO_ASSERT(bit_size <= 0xFFFFFFFFul);
    // The size counts up to the copies of the other sections have to be set first, because the
    // lengths below are computed from this object's members.
    m_bit_size = bit_size != 0 ? static_cast<std::uint32_t>(bit_size) : bf.m_bit_size;
    m_cff_bit_size = bf.m_cff_bit_size;
    m_eram_bit_size = bf.m_eram_bit_size;
    m_mcu_bit_size = bf.m_mcu_bit_size;
    m_unvm_bit_size = bf.m_unvm_bit_size;
    m_n_keys = bf.m_n_keys;
    m_n_key_bits = bf.m_n_key_bits;
    m_n_fuse_bits = bf.m_n_fuse_bits;
    m_n_iv_bits = bf.m_n_iv_bits;
    m_tck_freq = bf.m_tck_freq;
    // With MAIN_BYTES::NONE the storage stays empty although m_bit_size is already set, so that
    // mode must be followed by take_main, as the TAKE_MAIN_T constructor does.
    if (main == MAIN_BYTES::COPIED)
        pgmio_copy_new_image(m_data, pgmio_section_bytes(m_bit_size), bf.m_data.data(), bf.m_data.size());
    else if (main == MAIN_BYTES::UNSET)
        pgmio_unfilled_new_image(m_data, pgmio_section_bytes(m_bit_size));

    m_project_hash = bf.m_project_hash;
    m_icd_device_name = bf.m_icd_device_name;
    m_icd_version = bf.m_icd_version;
    m_prpof_id = bf.m_prpof_id;
    m_jtag_user_code = bf.m_jtag_user_code;
    m_pof_id = bf.m_pof_id;
    m_option_reg_bit_size = bf.m_option_reg_bit_size;
    m_security = bf.m_security;
    m_jam_device_type = bf.m_jam_device_type;
    m_jam_checksum = bf.m_jam_checksum;
    m_n_flash = bf.m_n_flash;
    m_flash_index = bf.m_flash_index;
    m_flash_mapping_text = bf.m_flash_mapping_text;
    m_remote_update = bf.m_remote_update;
    m_local_update = bf.m_local_update;
    m_upd_page_data_only = bf.m_upd_page_data_only;
    m_on_chip_cmp = bf.m_on_chip_cmp;
    m_dcmp_during_pr = bf.m_dcmp_during_pr;
    m_decrypt_during_pr = bf.m_decrypt_during_pr;
    m_ocpp = bf.m_ocpp;
    m_pfl_flag = bf.m_pfl_flag;
    m_sfl_flag = bf.m_sfl_flag;
    m_tainted_flag = bf.m_tainted_flag;
    m_pr_regions_vertical_overlap = bf.m_pr_regions_vertical_overlap;
    m_prpof_id_valid = bf.m_prpof_id_valid;
    // These setters make their own copies and set the matching size members, so the sizes are not
    // assigned above.
    set_sld_tag_data(bf.m_sld_tag_size, reinterpret_cast<char*>(bf.m_sld_tag_data));
    set_debug_files_data(bf.m_debug_files_size, reinterpret_cast<char*>(bf.m_debug_files_data));
    m_option_reg_value = bf.get_option_reg();

    // Each section is cloned at the length its bit count gives, so a source section must be at
    // least that long. A null section stays null.
    m_cff_data = pgmio_dup(bf.m_cff_data, pgmio_section_bytes(m_cff_bit_size));
    m_eram_data = pgmio_dup(bf.m_eram_data, pgmio_section_bytes(m_eram_bit_size));
    m_mcu_data = pgmio_dup(bf.m_mcu_data, pgmio_section_bytes(m_mcu_bit_size));
    m_unvm_data = pgmio_dup(bf.m_unvm_data, pgmio_section_bytes(m_unvm_bit_size));
    m_key_data = pgmio_dup(bf.m_key_data, pgmio_section_bytes(m_n_key_bits));
    // Both IV buffers share the one count m_n_iv_bits.
    m_init_iv_data = pgmio_dup(bf.m_init_iv_data, pgmio_section_bytes(m_n_iv_bits));
    m_swizzled_iv_data = pgmio_dup(bf.m_swizzled_iv_data, pgmio_section_bytes(m_n_iv_bits));
    m_fuse_data = pgmio_dup(bf.m_fuse_data, pgmio_section_bytes(m_n_fuse_bits));
    if (m_option_reg_bit_size != 0)
    {
        // Copied at their recorded lengths rather than at a length worked out from the bit size,
        // since storage may be longer than the register: one of 8 bits has 4 bytes.
        m_option_reg_array = pgmio_dup(bf.m_option_reg_array, bf.m_option_reg_n_bytes);
        m_option_reg_shadow = pgmio_dup(bf.m_option_reg_shadow, bf.m_option_reg_shadow_n_bytes);
        m_option_reg_n_bytes = m_option_reg_array != nullptr ? bf.m_option_reg_n_bytes : 0;
        m_option_reg_shadow_n_bytes = m_option_reg_shadow != nullptr ? bf.m_option_reg_shadow_n_bytes : 0;
        // Grows a buffer whose recorded length falls short of what the register needs.
        ensure_option_reg_storage();
    }

    if (bf.m_sec_bitfield != nullptr)
        m_sec_bitfield = new PGMIO_SEC_BITFIELD(*bf.m_sec_bitfield);
    // Drops the empty list made by the delegated constructor. The copy has a list only when the
    // source has m_multiple_flash set.
    delete m_sec_bitfield_list;
    m_sec_bitfield_list = nullptr;
    if (bf.m_multiple_flash)
    {
        // The secondary images that exist, at most as many as the flashes counted.
        m_multiple_flash = true;
        m_sec_bitfield_list = new std::vector<PGMIO_SEC_BITFIELD*>();
        // Both limits are needed because list and count can drift apart:
        // push_sec_bitfield_into_list adds an image without counting it, and
        // pop_sec_bitfield_from_list removes one without lowering the count.
        if (bf.m_sec_bitfield_list != nullptr)
            for (std::size_t i = 0; i < bf.m_sec_bitfield_list->size() && i < bf.m_n_flash; ++i)
                m_sec_bitfield_list->push_back(new PGMIO_SEC_BITFIELD(*(*bf.m_sec_bitfield_list)[i]));
    }

    // The three buffers belong together: all present are copied, none present is fine, and a mix,
    // such as only the first being set, is an internal error.
    const bool any_qx = bf.m_qx_ekp_icb_data != nullptr || bf.m_qx_ekp_backup_data != nullptr ||
                        bf.m_qx_ekp_backup_address != nullptr;
    const bool all_qx = bf.m_qx_ekp_icb_data != nullptr && bf.m_qx_ekp_backup_data != nullptr &&
                        bf.m_qx_ekp_backup_address != nullptr;
    if (all_qx)
    {
        // No size members exist for these three, so the lengths 128, 16 and 3 are fixed here and
        // buffers given to their setters must be at least that long.
        m_qx_ekp_icb_data = pgmio_dup(bf.m_qx_ekp_icb_data, 128);
        m_qx_ekp_backup_data = pgmio_dup(bf.m_qx_ekp_backup_data, 16);
        m_qx_ekp_backup_address = pgmio_dup(bf.m_qx_ekp_backup_address, 3);
    }
    else if (any_qx)
    {
        PGMIO_INTERNAL_ERROR("bf.get_qx_ekp_icb_data() == NULL && bf.get_qx_ekp_backup_data() == NULL && "
                             "bf.get_qx_ekp_backup_address() == NULL");
    }
    if (bf.m_icb_data != nullptr && bf.m_icb_data_bit_size != 0)
    {
        m_icb_data = pgmio_dup(bf.m_icb_data, pgmio_section_bytes(bf.m_icb_data_bit_size));
        m_icb_data_bit_size = bf.m_icb_data_bit_size;
    }
}

// The image owns every raw pointer released here, so a new owning member needs its delete in this
// list. The list holds plain pointers, so its images are deleted one by one before the list
// itself.
PGMIO_BITFIELD::~PGMIO_BITFIELD()
{
    delete[] m_cff_data;
    delete[] m_eram_data;
    delete[] m_mcu_data;
    delete[] m_unvm_data;
    delete[] m_key_data;
    delete[] m_fuse_data;
    delete[] m_init_iv_data;
    delete[] m_swizzled_iv_data;
    delete[] m_sld_tag_data;
    delete[] m_debug_files_data;
    delete[] m_option_reg_array;
    delete[] m_option_reg_shadow;
    delete[] m_jam_buffer;
    delete[] m_qx_ekp_icb_data;
    delete[] m_qx_ekp_backup_data;
    delete[] m_qx_ekp_backup_address;
    delete[] m_icb_data;
    delete m_sec_bitfield;
    if (m_sec_bitfield_list != nullptr)
        for (PGMIO_SEC_BITFIELD* sec : *m_sec_bitfield_list)
            delete sec;
    delete m_sec_bitfield_list;
}

// ===========================================================================
// Sections
// ===========================================================================

void PGMIO_BITFIELD::set_cff_base_address(unsigned char* data)
{
    // Takes ownership but leaves m_cff_bit_size alone. The buffer must hold the bytes for that
    // size, because copying the image reads that many.
    pgmio_replace(m_cff_data, data);
}

void PGMIO_BITFIELD::set_eram_data(std::uint32_t bits, unsigned char* data)
{
    // Ownership of the buffer passes to the image, and the size is set with it so that the two
    // stay in step.
    pgmio_replace(m_eram_data, data);
    m_eram_bit_size = bits;
}

void PGMIO_BITFIELD::set_mcu_data(std::uint32_t bits, unsigned char* data)
{
    pgmio_replace(m_mcu_data, data);
    m_mcu_bit_size = bits;
}

void PGMIO_BITFIELD::set_key_data_base_address(unsigned char* data)
{
    // The key size is kept separately in m_n_key_bits, and the buffer must be long enough for it
    // when the image is copied.
    pgmio_replace(m_key_data, data);
}

void PGMIO_BITFIELD::set_fuse_data_base_address(unsigned char* data)
{
    // As with the keys, the length is governed by a separate count, m_n_fuse_bits.
    pgmio_replace(m_fuse_data, data);
}

// Unlike the key and fuse setters, this one copies the data and leaves the argument with the
// caller. The length comes from m_n_iv_bits, so that count has to be set first. Null data gives a
// zeroed buffer, at least one byte long so that the pointer is not null.
void PGMIO_BITFIELD::set_init_iv_data_base_address(const unsigned char* data)
{
    unsigned char* copy = new unsigned char[std::max<std::uint64_t>(pgmio_section_bytes(m_n_iv_bits), 1)]();
    if (data != nullptr)
        std::memcpy(copy, data, pgmio_section_bytes(m_n_iv_bits));
    // The old buffer is freed only now, so data may have pointed into it.
    pgmio_replace(m_init_iv_data, copy);
}

// Follows the same rules as set_init_iv_data_base_address and depends on the same count,
// m_n_iv_bits.
void PGMIO_BITFIELD::set_swizzled_iv_data_base_address(const unsigned char* data)
{
    unsigned char* copy = new unsigned char[std::max<std::uint64_t>(pgmio_section_bytes(m_n_iv_bits), 1)]();
    if (data != nullptr)
        std::memcpy(copy, data, pgmio_section_bytes(m_n_iv_bits));
    pgmio_replace(m_swizzled_iv_data, copy);
}

namespace
{
// Bytes of a register buffer handed in: the register's bytes, and 32 bits' worth while the
// register has no size (the storage a new image gives it then).
std::uint64_t pgmio_handed_register_bytes(std::uint32_t bit_size)
{
    // A register size of 0 gives 4 bytes and one of 40 bits gives 5.
    return pgmio_section_bytes(bit_size != 0 ? bit_size : 32);
}
}  // namespace

void PGMIO_BITFIELD::set_option_reg_bit_size(std::uint32_t bits)
{
    m_option_reg_bit_size = bits;
    // Storage follows the new size upward only; a smaller register keeps its longer buffers.
    ensure_option_reg_storage();
}

// Takes ownership of data. Its length is not passed but inferred from the current register size,
// so the size should be set before the buffer is handed in.
void PGMIO_BITFIELD::set_option_reg_base_address(unsigned char* data)
{
    pgmio_replace(m_option_reg_array, data);
    // A buffer handed in holds at least the register's bytes; the 32-bit accesses need 4.
    m_option_reg_n_bytes = data != nullptr ? pgmio_handed_register_bytes(m_option_reg_bit_size) : 0;
    // May replace the buffer just handed in: for an 8-bit register its 1 byte is copied into a new
    // array of 4 and the original is freed. Callers must not go on using their pointer.
    ensure_option_reg_storage();
}

// The shadow follows the same rules as the register buffer: ownership is taken, the length is
// inferred, and the array may be replaced by a longer one.
void PGMIO_BITFIELD::set_option_reg_shadow_base_address(unsigned char* data)
{
    pgmio_replace(m_option_reg_shadow, data);
    m_option_reg_shadow_n_bytes = data != nullptr ? pgmio_handed_register_bytes(m_option_reg_bit_size) : 0;
    ensure_option_reg_storage();
}

// Keeps the rule that a register buffer which exists has room for the whole register and for at
// least one 32-bit access.
void PGMIO_BITFIELD::ensure_option_reg_storage()
{
    const std::uint64_t need = std::max<std::uint64_t>(pgmio_section_bytes(m_option_reg_bit_size), 4);
    // Pointers to the members themselves, so that one loop can replace a buffer and record its new
    // length for both the register and the shadow.
    const std::pair<unsigned char**, std::uint64_t*> buffers[] = {{&m_option_reg_array, &m_option_reg_n_bytes},
                                                                  {&m_option_reg_shadow, &m_option_reg_shadow_n_bytes}};
    for (const auto& [buffer, have] : buffers)
    {
        // A null buffer stays null; storage is grown here, not created.
        if (*buffer == nullptr || *have >= need)
            continue;
        // The value-initialisation makes the added bytes 0; the old contents are then copied to
        // the front.
        unsigned char* grown = new unsigned char[need]();
        std::memcpy(grown, *buffer, *have);
        delete[] *buffer;
        *buffer = grown;
        *have = need;
    }
}

void PGMIO_BITFIELD::set_icb_data(std::uint32_t bit_size, unsigned char* data)
{
    // This section cannot be cleared through the setter, since an empty size or a null buffer is
    // refused.
    PGMIO_ASSERT(bit_size > 0 && data != NULL);
    pgmio_replace(m_icb_data, data);
    m_icb_data_bit_size = bit_size;
}

// Takes ownership of data. Unless buffer_only is set, it also creates the secondary image that
// carries a mapping with the two blocks "CFM" and "UFM".
void PGMIO_BITFIELD::set_unvm_base_address(unsigned char* data, bool buffer_only)
{
    // An existing secondary image is treated as a second call, and this applies with buffer_only
    // as well.
    if (m_sec_bitfield != nullptr)
        PGMIO_INTERNAL_ERROR("ufm data is copied twice");
    pgmio_replace(m_unvm_data, data);
    if (buffer_only)
        return;
    // An image of 0 bits, there only to hold the mapping.
    m_sec_bitfield = new PGMIO_SEC_BITFIELD(0, false);
    PGMIO_FLASH_MAPPING* mapping = new PGMIO_FLASH_MAPPING();
    mapping->add_block(PGMIO_FLASH_MAPPING::PGMIO_MAIN_BLOCK, new PGMIO_LOGICAL_ADDR_DATA(0, 0xFFFFFFFFu, nullptr, 0, 0,
                                                                                       "CFM", 0, 0, true, false, false));
    mapping->add_block(PGMIO_FLASH_MAPPING::PGMIO_MAIN_BLOCK, new PGMIO_LOGICAL_ADDR_DATA(0, 0xFFFFFFFFu, nullptr, 0, 0,
                                                                                       "UFM", 0, 0, true, false, false));
    // From here the mapping belongs to the secondary image, which deletes it.
    m_sec_bitfield->set_flash_mapping(mapping);
}

namespace
{
// Replaces a byte section by a copy of data. Without data or with n = 0 the section becomes null
// with size 0, so pointer and size always agree afterwards.
void pgmio_set_bytes(unsigned char*& member, std::uint32_t& size, unsigned long n, const char* data)
{
    PGMIO_ASSERT(n <= 0xFFFFFFFFul);
    unsigned char* copy = (n != 0 && data != nullptr) ? pgmio_dup(reinterpret_cast<const unsigned char*>(data), n)
                                                      : nullptr;
    // Freed only after the copy was made, so data may point into the old section.
    delete[] member;
    member = copy;
    size = copy != nullptr ? static_cast<std::uint32_t>(n) : 0;
}

// Copies the first n bytes out and fails when fewer are stored: with 10 bytes held, n = 4 succeeds
// with the first four, and n = 11 returns false without touching ptr.
bool pgmio_get_bytes(const unsigned char* member, std::uint32_t size, unsigned long n, char* ptr)
{
    PGMIO_ASSERT(ptr != NULL);
    if (member == nullptr || size < n)
        return false;
    std::memcpy(ptr, member, n);
    return true;
}
}  // namespace

void PGMIO_BITFIELD::set_sld_tag_data(unsigned long n, char* data)
{
    pgmio_set_bytes(m_sld_tag_data, m_sld_tag_size, n, data);
}

bool PGMIO_BITFIELD::get_sld_tag_data(unsigned long n, char* out) const
{
    return pgmio_get_bytes(m_sld_tag_data, m_sld_tag_size, n, out);
}

void PGMIO_BITFIELD::set_debug_files_data(unsigned long n, char* data)
{
    pgmio_set_bytes(m_debug_files_data, m_debug_files_size, n, data);
}

bool PGMIO_BITFIELD::get_debug_files_data(unsigned long n, char* out) const
{
    return pgmio_get_bytes(m_debug_files_data, m_debug_files_size, n, out);
}

void PGMIO_BITFIELD::set_qx_ekp_icb_data(unsigned char* data)
{
    // Ownership passes to the image; the copy constructor reads 128 bytes from this buffer.
    pgmio_replace(m_qx_ekp_icb_data, data);
}

void PGMIO_BITFIELD::set_qx_ekp_backup_data(unsigned char* data)
{
    // Owned from here on, and read as 16 bytes when the image is copied.
    pgmio_replace(m_qx_ekp_backup_data, data);
}

void PGMIO_BITFIELD::set_qx_ekp_backup_address(unsigned char* data)
{
    // Owned from here on, and read as 3 bytes when the image is copied.
    pgmio_replace(m_qx_ekp_backup_address, data);
}

// ===========================================================================
// Secondary images and flash mappings
// ===========================================================================

const PGMIO_SEC_BITFIELD* PGMIO_BITFIELD::sec_at(unsigned index) const
{
    // With a single flash the index is ignored, so every index yields the same image. With
    // several, an index past the list gives null, which the accessors below turn into empty
    // results.
    if (!m_multiple_flash)
        return m_sec_bitfield;
    if (m_sec_bitfield_list == nullptr || index >= m_sec_bitfield_list->size())
        return nullptr;
    return (*m_sec_bitfield_list)[index];
}

PGMIO_SEC_BITFIELD* PGMIO_BITFIELD::get_sec_bitfield() const
{
    // sec_at returns a pointer to const only because it is shared by the read accessors; the
    // images themselves are not const objects, so casting it away is valid.
    return const_cast<PGMIO_SEC_BITFIELD*>(sec_at(m_flash_index));
}

// Replaces the image that get_sec_bitfield would return and takes ownership of the new one.
void PGMIO_BITFIELD::set_sec_bitfield(PGMIO_SEC_BITFIELD* sec_bitfield)
{
    if (!m_multiple_flash)
    {
        if (sec_bitfield != m_sec_bitfield)
            delete m_sec_bitfield;
        m_sec_bitfield = sec_bitfield;
        return;
    }
    if (m_sec_bitfield_list == nullptr)
    {
        // There is no list to put the image in, but ownership was already passed, so it is
        // deleted; the caller must not use it afterwards.
        delete sec_bitfield;
        return;
    }
    // Only an existing slot can be replaced; new images are appended with
    // push_sec_bitfield_into_list or add_sec_bitfield_list.
    PGMIO_ASSERT(m_flash_index < m_sec_bitfield_list->size());
    PGMIO_SEC_BITFIELD*& slot = (*m_sec_bitfield_list)[m_flash_index];
    // Setting the image already in the slot must not delete it.
    if (slot != sec_bitfield)
        delete slot;
    slot = sec_bitfield;
}

// Appends and counts the image. The count matters when the whole image is copied, since only the
// first m_n_flash entries are taken along.
void PGMIO_BITFIELD::add_sec_bitfield_list(PGMIO_SEC_BITFIELD* sec_bitfield)
{
    push_sec_bitfield_into_list(sec_bitfield);
    ++m_n_flash;
}

// Takes ownership but leaves m_n_flash unchanged, so an image added this way is left out of a copy
// if its index is not below the count.
void PGMIO_BITFIELD::push_sec_bitfield_into_list(PGMIO_SEC_BITFIELD* sec_bitfield)
{
    if (m_sec_bitfield_list == nullptr)
        m_sec_bitfield_list = new std::vector<PGMIO_SEC_BITFIELD*>();
    m_sec_bitfield_list->push_back(sec_bitfield);
}

// Hands the last image back, and the caller now owns it. m_n_flash is not lowered.
PGMIO_SEC_BITFIELD* PGMIO_BITFIELD::pop_sec_bitfield_from_list()
{
    if (m_sec_bitfield_list == nullptr || m_sec_bitfield_list->empty())
        return nullptr;
    PGMIO_SEC_BITFIELD* last = m_sec_bitfield_list->back();
    m_sec_bitfield_list->pop_back();
    return last;
}

// Looks in the list whether or not m_multiple_flash is set, unlike sec_at, and keeps ownership of
// the image.
PGMIO_SEC_BITFIELD* PGMIO_BITFIELD::get_sec_bitfield_list_element(unsigned index) const
{
    if (m_sec_bitfield_list == nullptr || index >= m_sec_bitfield_list->size())
        return nullptr;
    return (*m_sec_bitfield_list)[index];
}

PGMIO_SEC_BITFIELD* PGMIO_BITFIELD::get_last_sec_bitfield_list_element() const
{
    if (m_sec_bitfield_list == nullptr || m_sec_bitfield_list->empty())
        return nullptr;
    return m_sec_bitfield_list->back();
}

const unsigned char* PGMIO_BITFIELD::get_sec_base_address(unsigned index) const
{
    const PGMIO_SEC_BITFIELD* sec = sec_at(index);
    // The pointer belongs to the secondary image and lasts only as long as that image's data does.
    return sec != nullptr ? sec->get_base_address() : nullptr;
}

std::uint32_t PGMIO_BITFIELD::get_sec_bit_size(unsigned index) const
{
    const PGMIO_SEC_BITFIELD* sec = sec_at(index);
    return sec != nullptr ? sec->get_bit_size() : 0;
}

std::string PGMIO_BITFIELD::get_sec_device_name(unsigned index) const
{
    const PGMIO_SEC_BITFIELD* sec = sec_at(index);
    return sec != nullptr ? sec->get_device_name() : std::string();
}

std::uint16_t PGMIO_BITFIELD::get_sec_pfl_ip_version(unsigned index) const
{
    const PGMIO_SEC_BITFIELD* sec = sec_at(index);
    return sec != nullptr ? sec->get_pfl_ip_version() : 0;
}

std::uint32_t PGMIO_BITFIELD::get_sec_checksum(unsigned index) const
{
    const PGMIO_SEC_BITFIELD* sec = sec_at(index);
    // Sums the whole image at each call, so a caller needing the value repeatedly should keep it.
    return sec != nullptr ? sec->get_byte_sum() : 0;
}

void PGMIO_BITFIELD::set_sec_device_name(std::string name)
{
    // Applies to the image selected by m_flash_index; without one the name is dropped silently.
    if (PGMIO_SEC_BITFIELD* sec = get_sec_bitfield())
        sec->set_device_name(std::move(name));
}

namespace
{
// A mapping bound to the first constant set of a catalogue flash, or null when the catalogue
// does not know the name, or after "Device %1!s! is not supported" when the flash has no
// constant sets.
PGMIO_FLASH_MAPPING* pgmio_catalogue_flash_mapping(const std::string& flash_name, bool must_exist)
{
    const ZUR_UROICE* dev = ZUR_UROICE_INDEX::lookup_device(flash_name);
    // With must_exist an unknown name is a broken precondition; otherwise it is an ordinary null
    // result with no message.
    if (must_exist)
        PGMIO_ASSERT(dev != NULL);
    else if (dev == nullptr)
        return nullptr;
    const std::vector<PGMIO_PCF_FILE_INFO*>* tree_list =
        pgmio_device_has_pcf_info(*dev) ? pgmio_device_pcf_file_info(*dev) : nullptr;
    // Covers a flash without any constant sets, an empty list and a null first entry, so that
    // front() below is valid to use.
    if (tree_list == nullptr || tree_list->empty() || tree_list->front() == nullptr)
    {
        pgmio_post_message(msg_EPGMIO_UNSUPPORTED_DEVICE(flash_name));
        return nullptr;
    }
    // Only the first set is used, even if the flash has several. The caller owns the mapping until
    // it hands it to an image.
    return new PGMIO_FLASH_MAPPING(tree_list->front());
}

// Fills a secondary image of at least bit_size bits with the flash's data and name, adds one
// block of that data to the mapping's main list and hands the mapping to the image.
void pgmio_fill_sec_bitfield(PGMIO_SEC_BITFIELD* sec, unsigned long bit_size, const std::string& flash_name,
                             const unsigned char* data, PGMIO_FLASH_MAPPING* mapping)
{
    // Relies on the caller for the size: the image must have room for all bytes of bit_size, and
    // data must hold as many.
    std::memcpy(sec->get_base_address(), data, pgmio_section_bytes(bit_size));
    sec->set_device_name(flash_name);
    mapping->add_block(PGMIO_FLASH_MAPPING::PGMIO_MAIN_BLOCK,
                       new PGMIO_LOGICAL_ADDR_DATA(0, 0xFFFFFFFFu, data, static_cast<std::uint32_t>(bit_size),
                                                   static_cast<std::uint32_t>(bit_size), flash_name, 0, 0, true, false,
                                                   false));
    // Hands over ownership, so the caller must not delete the mapping after this function returns.
    sec->set_flash_mapping(mapping);
}
}  // namespace

// Builds the single secondary image from a flash name and its data. It returns false, with the
// existing image untouched, when there is no data or no mapping can be found for the flash.
bool PGMIO_BITFIELD::init_sec_bitfield(unsigned long bit_size, const std::string& flash_name, unsigned char* data)
{
    if (data == nullptr || bit_size == 0)
        return false;
    PGMIO_ASSERT(bit_size <= 0xFFFFFFFFul);
    // The flash is looked up before anything is freed.
    PGMIO_FLASH_MAPPING* mapping = nullptr;
    if (!flash_name.empty())
    {
        const GFPDB_QSPI_MGR mgr;
        // A flash that this database knows and does not class as legacy gets an empty mapping,
        // without a constant set from the catalogue.
        if (mgr.device_exist_in_db(flash_name, true) && !mgr.device_is_legacy(flash_name, true))
            mapping = new PGMIO_FLASH_MAPPING();
    }
    // Reached for an empty name, for a flash the database does not know and for a legacy one; an
    // unknown name here means false, not an assertion.
    if (mapping == nullptr)
        mapping = pgmio_catalogue_flash_mapping(flash_name, false);
    if (mapping == nullptr)
        return false;

    // The new image is completed before the old one is deleted, so data may point into the old
    // image.
    PGMIO_SEC_BITFIELD* sec = new PGMIO_SEC_BITFIELD(bit_size, false);
    pgmio_fill_sec_bitfield(sec, bit_size, flash_name, data, mapping);
    delete m_sec_bitfield;
    // Stored in the single-image member even when m_multiple_flash is set; the list is not
    // touched.
    m_sec_bitfield = sec;
    return true;
}

// Fills an image supplied by the caller, who keeps owning it; nothing in this object changes. Only
// the catalogue is consulted, and the flash has to be in it.
bool PGMIO_BITFIELD::init_sec_bitfield_manual(unsigned long bit_size, const std::string& flash_name,
                                              unsigned char* data, PGMIO_SEC_BITFIELD* target)
{
    if (data == nullptr || bit_size == 0)
        return false;
    PGMIO_ASSERT(target != NULL);
    // Guards the memcpy in pgmio_fill_sec_bitfield: 20 bits need a target of at least 3 bytes.
    PGMIO_ASSERT(target->get_byte_size() >= pgmio_section_bytes(bit_size));
    PGMIO_FLASH_MAPPING* mapping = pgmio_catalogue_flash_mapping(flash_name, true);
    // The name is known at this point, so null means that the flash has no constant sets. The
    // message has been posted already, and target is unchanged.
    if (mapping == nullptr)
        return false;
    pgmio_fill_sec_bitfield(target, bit_size, flash_name, data, mapping);
    return true;
}

PGMIO_FLASH_MAPPING* PGMIO_BITFIELD::get_flash_mapping() const
{
    // Follows m_flash_index when there are several flashes. The mapping returned stays owned by
    // its image.
    const PGMIO_SEC_BITFIELD* sec = get_sec_bitfield();
    return sec != nullptr ? sec->get_flash_mapping() : nullptr;
}

void PGMIO_BITFIELD::set_flash_mapping(PGMIO_FLASH_MAPPING* mapping)
{
    // The selected image takes ownership. If there is none, nothing takes the mapping and it stays
    // with the caller.
    if (PGMIO_SEC_BITFIELD* sec = get_sec_bitfield())
        sec->set_flash_mapping(mapping);
}

PGMIO_FLASH_MAPPING* PGMIO_BITFIELD::get_flash_mapping_init() const
{
    // Reads the single-image member directly, whatever m_multiple_flash and m_flash_index say, so
    // it reaches the mapping set up by init_sec_bitfield or set_unvm_base_address.
    return m_sec_bitfield != nullptr ? m_sec_bitfield->get_flash_mapping() : nullptr;
}

PGMIO_FLASH_MAPPING* PGMIO_BITFIELD::get_last_flash_mapping_from_list() const
{
    // Goes by position in the list, not by m_flash_index, so it finds the mapping of the image
    // appended last.
    const PGMIO_SEC_BITFIELD* last = get_last_sec_bitfield_list_element();
    return last != nullptr ? last->get_flash_mapping() : nullptr;
}
