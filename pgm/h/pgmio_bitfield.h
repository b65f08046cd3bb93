// The configuration image of one device (PGMIO_BITFIELD) and the image of a flash behind a
// flash loader (PGMIO_SEC_BITFIELD), as the programming-file readers deliver them and the
// bitstream generator, the flash mapping and the writers consume them.
//
// Sizes of sections are in bits; a section of n bits occupies (n + 7) / 8 bytes.  Bit k of a
// buffer is bit (k mod 8) of byte k / 8; multi-byte numbers are little-endian.  The image owns
// every section buffer and every secondary image, and frees them; setters that take a buffer
// take it from array new and free the one they replace.  The option register always has at
// least 4 bytes of storage, so that its 32-bit value can be read and written whatever its bit
// size.
//
// Secondary images: in single-flash mode the image holds at most one (get_sec_bitfield); after
// set_multiple_flash_true it holds a list, the current one at the flash index.  Indexed queries
// past the list answer null, 0 or an empty string.
//
// Every bit position, window or field taken from constant records (user-code fields, option
// positions) or from sizes is checked against the buffer before any read or write; a position
// outside is a fatal internal error, as is any other broken precondition named below: readers
// size images and bound what they read before they fill one.
//
// Threading: none; an image is used by one thread at a time.
#pragma once

#include "pgmio_image_allocator.h"
#include "pgmio_pcf_enums.h"
#include "vessick_export.h"

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

class FIO_PATH;
class PGMIO_FLASH_MAPPING;
class ZUR_UROICE;
struct DSET_QX_DEV_OPTIONS_INFO;

class VESSICK_EXPORT PGMIO_SEC_BITFIELD
{
public:
    // (bit_size + 7) / 8 bytes, 0xFF each when `fill` (the checksum then that of the all-ones
    // image), else 0; no name, no mapping, m_pfl_dual_cfi_lower_word true.
    PGMIO_SEC_BITFIELD(unsigned long bit_size, bool fill);
    // Every field, the data, and a deep copy of the mapping.
    PGMIO_SEC_BITFIELD(const PGMIO_SEC_BITFIELD& other);
    PGMIO_SEC_BITFIELD& operator=(const PGMIO_SEC_BITFIELD& other);
    ~PGMIO_SEC_BITFIELD();

    unsigned char* get_base_address() { return m_data.empty() ? nullptr : m_data.data(); }
    const unsigned char* get_base_address() const { return m_data.empty() ? nullptr : m_data.data(); }
    std::uint32_t get_byte_size() const { return static_cast<std::uint32_t>(m_data.size()); }
    std::uint32_t get_bit_size() const { return m_bit_size; }
    std::string get_device_name() const { return m_device_name; }
    void set_device_name(std::string name) { m_device_name = std::move(name); }

    PGMIO_FLASH_MAPPING* get_flash_mapping() const { return m_flash_mapping; }
    // Takes the mapping ("option != NULL") and frees the old one.
    void set_flash_mapping(PGMIO_FLASH_MAPPING* mapping);
    // Keeps a deep copy ("option != NULL"); the argument stays with the caller.
    void copy_flash_mapping(const PGMIO_FLASH_MAPPING* mapping);

    std::uint8_t get_fl_ver() const { return m_fl_ver; }
    void set_fl_ver(std::uint8_t version) { m_fl_ver = version; }
    bool is_sfl() const { return m_sfl; }
    void set_sfl(bool value) { m_sfl = value; }
    bool is_pfl() const { return m_pfl; }
    void set_pfl(bool value) { m_pfl = value; }
    // The version byte at option-block start + 0x80 of the data (an erased 0xFF reads as 1);
    // 0 without data, without an option block, or when that byte lies past the data.  The image
    // must have a mapping when it has bits ("flash_map != NULL").
    std::uint16_t get_pfl_ip_version() const;
    void set_pfl_ip_version(std::uint16_t version) { m_pfl_ip_version = version; }
    std::uint32_t get_checksum() const { return m_checksum; }
    void set_checksum(std::uint32_t checksum) { m_checksum = checksum; }
    bool get_pfl_dual_cfi() const { return m_pfl_dual_cfi; }
    void set_pfl_dual_cfi(bool value) { m_pfl_dual_cfi = value; }
    bool get_pfl_dual_cfi_lower_word() const { return m_pfl_dual_cfi_lower_word; }
    void set_pfl_dual_cfi_lower_word(bool value) { m_pfl_dual_cfi_lower_word = value; }
    bool get_nand_pof_file() const { return m_nand_pof_file; }
    void set_nand_pof_file(bool value) { m_nand_pof_file = value; }
    std::uint32_t get_asc_mode_info() const { return m_asc_mode_info; }
    void set_asc_mode_info(std::uint32_t value) { m_asc_mode_info = value; }

    // (fl_ver << 8) | 1 for a PFL image, | 0 for an SFL image ("flash loader type is not set").
    std::uint32_t get_jic_scheme_tag_data() const;
    // Low byte 0: SFL, 1: PFL, other: neither; bits 8 to 15 the flash-loader version.
    void set_jic_scheme_tag_data(std::uint32_t value);

    // The sum of every data byte, wrapping at 32 bits.
    std::uint32_t get_byte_sum() const;

private:
    std::vector<unsigned char> m_data;
    std::uint32_t m_bit_size;
    std::string m_device_name;
    PGMIO_FLASH_MAPPING* m_flash_mapping;
    std::uint8_t m_fl_ver;
    bool m_sfl;
    bool m_pfl;
    std::uint16_t m_pfl_ip_version;
    std::uint32_t m_checksum;
    bool m_pfl_dual_cfi;
    bool m_pfl_dual_cfi_lower_word;
    bool m_nand_pof_file;
    std::uint32_t m_asc_mode_info;
};

class VESSICK_EXPORT PGMIO_BITFIELD
{
public:
    // The main image and the CFF and user-flash sections (allocated only when not empty) are
    // 0xFF where their fill flag is set, with the bits past the size in the last byte cleared,
    // else 0.  The option register has (n + 7) / 8 bytes (32 bits when n is 0, never below 4
    // bytes), filled the same way, and a zeroed shadow of the same length.  A creator exactly
    // "JAM" gets a zeroed JAM buffer of the main image's byte count.
    PGMIO_BITFIELD(const std::string& creator, unsigned long bit_size, bool fill = false,
                   unsigned long cff_bit_size = 0, bool cff_fill = false, unsigned long unvm_bit_size = 0,
                   bool unvm_fill = false, unsigned long option_reg_bit_size = 0, bool option_reg_fill = false);
    // A copy with a new main size (0 keeps the source's): the main bytes zero-padded or cut,
    // the sections and secondary images duplicated; creator "Programmer", comment "Untitled",
    // scheme 23, and the other values that describe a file read fresh.
    PGMIO_BITFIELD(const PGMIO_BITFIELD& source, unsigned long bit_size = 0);
    // The tag of the copy that leaves the main bytes unset.
    struct UNFILLED_T
    {
        explicit UNFILLED_T() = default;
    };
    static constexpr UNFILLED_T UNFILLED{};
    // The copy above of the source's size, but its main bytes are not set: the caller writes
    // every one of them before the image is read, copied or handed on.  For builders that make
    // a new image out of others in one pass over its memory.
    PGMIO_BITFIELD(UNFILLED_T, const PGMIO_BITFIELD& source);
    // The first constructor without fills, but its main bytes are not set: the caller writes
    // every one of them before the image is read, copied or handed on.  For readers that have
    // the main bytes in hand.
    PGMIO_BITFIELD(UNFILLED_T, const std::string& creator, unsigned long bit_size, unsigned long cff_bit_size,
                   unsigned long option_reg_bit_size);
    // The tag of the copy that takes the source's main bytes.
    struct TAKE_MAIN_T
    {
        explicit TAKE_MAIN_T() = default;
    };
    static constexpr TAKE_MAIN_T TAKE_MAIN{};
    // The copy above of the source's size whose main bytes are the source's own, moved, not
    // copied: the source is left without a main image (0 bits, no bytes), its other parts as
    // they were.  For builders that make a new image in the memory of one they give up.
    PGMIO_BITFIELD(TAKE_MAIN_T, PGMIO_BITFIELD&& source);
    virtual ~PGMIO_BITFIELD();
    // The source's main bytes and size in place of this image's own, moved, not copied: the
    // source is left without a main image (0 bits, no bytes), both images' other parts as they
    // were.  For readers that read the main bytes before they know the image's other parts.
    void take_main(PGMIO_BITFIELD& source);

    // ---- Checksums and user codes
    // The 32-bit wrapping sum of the image bytes outside the bit window (window_start,
    // window_bits): a window of 0 bits leaves its start byte out, partial bytes keep their
    // bits outside the window, the last byte counts its valid bits only (nothing when the
    // window ends in it), include_all counts every byte; plus every CFF byte.  A tainted image
    // of a given device is summed on an untainted copy.  The window may not end past the last
    // byte ("end_byte <= i").
    std::uint32_t compute_checksum(const ZUR_UROICE* device, bool include_all, std::uint32_t window_start,
                                   std::uint32_t window_bits) const;
    // The sum of the user-flash section (use_unvm) or of the main image, the last byte's valid
    // bits only; unless include_all or use_unvm, without the user-code bits of the device's
    // option list.
    std::uint32_t compute_hollerd_checksum(const ZUR_UROICE* device, bool include_all, bool use_unvm) const;
    // The checksum of the image for the device, by its user family.
    std::uint32_t get_checksum(const ZUR_UROICE* device, bool include_all, bool use_unvm) const;
    // The byte sum of a secondary image; 0 without one.
    std::uint32_t get_sec_checksum(unsigned index) const;
    std::uint32_t get_jtag_user_code() const { return m_jtag_user_code; }
    // Reads the user code out of the image bits for the device, stores and returns it.
    std::uint32_t get_jtag_user_code(const ZUR_UROICE* device);
    void set_jtag_user_code(std::uint32_t code) { m_jtag_user_code = code; }
    // The user code becomes the image checksum, written into the image for some families.
    void set_auto_usercode(const ZUR_UROICE* device);

    // ---- Option register
    // What the register must hold is the device family's rule, checked when a bitstream is
    // built from the image (the converter, and so every conversion and JTAG file of a chain
    // element read from a SOF).  For the lane families with a CRC flag (bit 8: JEBROIIGZ, HULM,
    // ZENNOCK10LP, ZENNOCKIVE, MARBECK, LARKSPUR, GGX, GORSE; bit 9: PEMLIN, DORLIN, ZENNOCKII,
    // PILSETT) and the 28 nm families (bit 8: JEBROV, JEBROVGZ, ZENNOCKV, WOLMERKV) the flag bit
    // is 1 (auto-detected CRC off) exactly when the image's user-mode error-detection option
    // (option 62; a device without one has it off) is off, and 0 when it is on: a register of 0
    // suits these devices only with error detection on.  An image that breaks the rule is
    // refused with one error naming the device, the file and the bit ("Can't generate the
    // programming files -- option register of device ..."), and no output carries it.  SOLLAN
    // and the families without a CRC flag have no such rule.
    // Bytes 0 to 3 as a little-endian number when the register has a bit size, else the value
    // kept for a register without one.
    std::uint32_t get_option_reg() const;
    // A register shorter than 16 bits becomes 16 bits; bytes 0, 1 take the value, 2, 3 0xFF.
    void set_option_reg(unsigned short value);
    // A register shorter than 32 bits becomes 32 bits; bytes 0 to 3 take the value.
    void set_option_reg(unsigned long value);
    void set_option_reg(unsigned int value) { set_option_reg(static_cast<unsigned long>(value)); }

    // ---- Bit copies (dest and source must be given: "dest != NULL", "source != NULL")
    static void read_bitstream_by_location(unsigned char* dest, const unsigned char* source, unsigned long position,
                                           unsigned long n_bits);
    static void write_bitstream_by_location(unsigned char* dest, const unsigned char* source,
                                            unsigned long position, unsigned long n_bits);
    static void read_single_bit_by_location(unsigned char* dest, const unsigned char* source,
                                            unsigned long position);
    static void write_single_bit_by_location(unsigned char* dest, const unsigned char* source,
                                             unsigned long position);

    // ---- Internal-configuration block and PR option bits
    void write_qx_icb_data_for_sof(const DSET_QX_DEV_OPTIONS_INFO* internal_configuration_option);
    void read_qx_icb_data_for_sof(DSET_QX_DEV_OPTIONS_INFO* internal_configuration_option) const;
    void write_pr_options_bits_for_sof(const ZUR_UROICE* device);

    // ---- Texts
    // "0x" and two lower-case hexadecimal digits per project-hash byte.
    std::string get_project_hash_string() const;
    // The text cut at every ";" into the clamp list; the argument is consumed
    // ("clamp_string != NULL").
    void set_clamp_vector(std::string* clamp_string);
    void set_clamp_vector(const std::string& clamp_text);
    const std::vector<std::string>* get_clamp_vector() const { return &m_clamp_vector; }
    // pin_name,user_name,setting,locked (the setting left out when it is the zero character).
    static std::string format_clamp_tag_string(const std::string& pin_name, const std::string& user_name,
                                               char setting, bool locked);

    // ---- Dumps
    virtual void dump(std::ostream& out, const ZUR_UROICE* device, bool with_data) const;
    // Writes the dump beside `path` with the extension "poftxt", through a temporary file;
    // false (EPGMIO_FILE_IO_ERROR posted) when it cannot be written.
    virtual bool dump(const FIO_PATH& path, const ZUR_UROICE* device, bool with_data) const;

    // ---- Main image
    unsigned char* get_base_address() { return m_data.empty() ? nullptr : m_data.data(); }
    const unsigned char* get_base_address() const { return m_data.empty() ? nullptr : m_data.data(); }
    std::uint32_t get_byte_size() const { return static_cast<std::uint32_t>(m_data.size()); }
    std::uint32_t get_bit_size() const { return m_bit_size; }

    // ---- Sections
    std::uint32_t get_cff_bit_size() const { return m_cff_bit_size; }
    void set_cff_bit_size(std::uint32_t bits) { m_cff_bit_size = bits; }
    unsigned char* get_cff_base_address() const { return m_cff_data; }
    void set_cff_base_address(unsigned char* data);
    std::uint32_t get_eram_bit_size() const { return m_eram_bit_size; }
    unsigned char* get_eram_base_address() const { return m_eram_data; }
    void set_eram_data(std::uint32_t bits, unsigned char* data);
    std::uint32_t get_mcu_bit_size() const { return m_mcu_bit_size; }
    unsigned char* get_mcu_base_address() const { return m_mcu_data; }
    void set_mcu_data(std::uint32_t bits, unsigned char* data);
    // The user-flash section (UFM) of an on-chip flash device (QUILLSTOKE): its SOF carries it,
    // so an image of such a device is written as a SOF only with the section (the constructor's
    // unvm_bit_size, or set_unvm_base_address with set_unvm_bit_size); without it the writer
    // refuses the file with an error naming the device.  The same holds for the CFF, embedded
    // memory and MCU sections of a device whose SOF carries them.
    std::uint32_t get_unvm_bit_size() const { return m_unvm_bit_size; }
    void set_unvm_bit_size(std::uint32_t bits) { m_unvm_bit_size = bits; }
    unsigned char* get_unvm_base_address() const { return m_unvm_data; }
    // Takes the buffer.  No secondary image may exist yet ("ufm data is copied twice"); unless
    // buffer_only, a secondary image of 0 bits is made with a mapping of two empty main blocks
    // "CFM" and "UFM".
    void set_unvm_base_address(unsigned char* data, bool buffer_only = false);
    std::uint32_t get_unvm_available_bit_size() const { return m_unvm_available_bit_size; }
    void set_unvm_available_bit_size(std::uint32_t bits) { m_unvm_available_bit_size = bits; }
    std::uint32_t get_n_keys() const { return m_n_keys; }
    void set_n_keys(std::uint32_t n) { m_n_keys = n; }
    std::uint32_t get_n_key_bits() const { return m_n_key_bits; }
    void set_n_key_bits(std::uint32_t bits) { m_n_key_bits = bits; }
    unsigned char* get_key_data_base_address() const { return m_key_data; }
    void set_key_data_base_address(unsigned char* data);
    std::uint32_t get_n_fuse_bits() const { return m_n_fuse_bits; }
    void set_n_fuse_bits(std::uint32_t bits) { m_n_fuse_bits = bits; }
    unsigned char* get_fuse_data_base_address() const { return m_fuse_data; }
    void set_fuse_data_base_address(unsigned char* data);
    std::uint32_t get_n_iv_bits() const { return m_n_iv_bits; }
    void set_n_iv_bits(std::uint32_t bits) { m_n_iv_bits = bits; }
    unsigned char* get_init_iv_data_base_address() const { return m_init_iv_data; }
    // Copies (IV bits + 7) / 8 bytes of data.
    void set_init_iv_data_base_address(const unsigned char* data);
    unsigned char* get_swizzled_iv_data_base_address() const { return m_swizzled_iv_data; }
    void set_swizzled_iv_data_base_address(const unsigned char* data);
    std::uint32_t get_option_reg_bit_size() const { return m_option_reg_bit_size; }
    // A larger size grows the register and its shadow (new bytes 0), so that they always hold
    // the register's bytes; set the size before handing in a buffer of more than 4 bytes.
    void set_option_reg_bit_size(std::uint32_t bits);
    unsigned char* get_option_reg_base_address() const { return m_option_reg_array; }
    void set_option_reg_base_address(unsigned char* data);
    unsigned char* get_option_reg_shadow_base_address() const { return m_option_reg_shadow; }
    void set_option_reg_shadow_base_address(unsigned char* data);
    unsigned char* get_jam_buffer() const { return m_jam_buffer; }
    std::uint32_t get_icb_data_bit_size() const { return m_icb_data_bit_size; }
    unsigned char* get_icb_data() const { return m_icb_data; }
    // Takes the buffer; both must be given ("bit_size > 0 && data != NULL").
    void set_icb_data(std::uint32_t bit_size, unsigned char* data);

    // ---- SLD and debug-file bytes (copied in; read back only when at least n are stored)
    std::uint32_t get_sld_tag_size() const { return m_sld_tag_size; }
    const unsigned char* get_sld_tag_ptr() const { return m_sld_tag_data; }
    bool get_sld_tag_data(unsigned long n, char* out) const;
    virtual void set_sld_tag_data(unsigned long n, char* data);
    std::uint32_t get_debug_files_size() const { return m_debug_files_size; }
    const unsigned char* get_debug_files_ptr() const { return m_debug_files_data; }
    bool get_debug_files_data(unsigned long n, char* out) const;
    virtual void set_debug_files_data(unsigned long n, char* data);

    // ---- QX key-programming buffers (128, 16 and 3 bytes; all present or all absent)
    unsigned char* get_qx_ekp_icb_data() const { return m_qx_ekp_icb_data; }
    void set_qx_ekp_icb_data(unsigned char* data);
    unsigned char* get_qx_ekp_backup_data() const { return m_qx_ekp_backup_data; }
    void set_qx_ekp_backup_data(unsigned char* data);
    unsigned char* get_qx_ekp_backup_address() const { return m_qx_ekp_backup_address; }
    void set_qx_ekp_backup_address(unsigned char* data);

    // ---- Texts and numbers
    const std::string& get_creator() const { return m_creator; }
    const std::string& get_read_file_creator() const { return m_read_file_creator; }
    void set_read_file_creator(const std::string& text) { m_read_file_creator = text; }
    const std::string& get_comment() const { return m_comment; }
    void set_comment(const std::string& text) { m_comment = text; }
    std::string get_project_hash() const { return m_project_hash; }
    void set_project_hash(std::string hash) { m_project_hash = std::move(hash); }
    const std::string& get_icd_device_name() const { return m_icd_device_name; }
    void set_icd_device_name(const std::string& text) { m_icd_device_name = text; }
    const std::string& get_icd_version() const { return m_icd_version; }
    void set_icd_version(const std::string& text) { m_icd_version = text; }
    std::string get_core_list() const { return m_core_list; }
    void set_core_list(std::string text) { m_core_list = std::move(text); }
    std::string get_flash_mapping_text() const { return m_flash_mapping_text; }
    void set_flash_mapping_text(std::string text) { m_flash_mapping_text = std::move(text); }
    std::uint32_t get_tck_freq() const { return m_tck_freq; }
    void set_tck_freq(std::uint32_t freq) { m_tck_freq = freq; }
    std::uint32_t get_prpof_id() const { return m_prpof_id; }
    void set_prpof_id(std::uint32_t id) { m_prpof_id = id; }
    PGMIO_CONFIG_SCHEME get_prog_mode() const { return m_prog_mode; }
    void set_prog_mode(PGMIO_CONFIG_SCHEME mode) { m_prog_mode = mode; }
    std::uint32_t get_pof_id() const { return m_pof_id; }
    void set_pof_id(std::uint32_t id) { m_pof_id = id; }
    std::uint16_t get_security() const { return m_security; }
    void set_security(std::uint16_t security) { m_security = security; }
    std::uint32_t get_jam_device_type() const { return m_jam_device_type; }
    void set_jam_device_type(std::uint32_t type) { m_jam_device_type = type; }
    std::uint32_t get_jam_checksum() const { return m_jam_checksum; }
    void set_jam_checksum(std::uint32_t checksum) { m_jam_checksum = checksum; }
    std::uint16_t get_crc_value() const { return m_crc_value; }
    void set_crc_value(std::uint16_t crc) { m_crc_value = crc; }

    // ---- Flags
    bool get_checksum_action() const { return m_checksum_action; }
    void set_checksum_action(bool value) { m_checksum_action = value; }
    bool is_remote_update() const { return m_remote_update; }
    void set_remote_update(bool value) { m_remote_update = value; }
    bool is_local_update() const { return m_local_update; }
    void set_local_update(bool value) { m_local_update = value; }
    bool is_upd_page_data_only() const { return m_upd_page_data_only; }
    void set_upd_page_data_only(bool value) { m_upd_page_data_only = value; }
    bool is_on_chip_cmp() const { return m_on_chip_cmp; }
    void set_on_chip_cmp(bool value) { m_on_chip_cmp = value; }
    bool is_dcmp_during_pr() const { return m_dcmp_during_pr; }
    void set_dcmp_during_pr(bool value) { m_dcmp_during_pr = value; }
    bool is_decrypt_during_pr() const { return m_decrypt_during_pr; }
    void set_decrypt_during_pr(bool value) { m_decrypt_during_pr = value; }
    bool get_tainted_flag() const { return m_tainted_flag; }
    void set_tainted_flag(bool value) { m_tainted_flag = value; }
    bool get_pr_regions_vertical_overlap() const { return m_pr_regions_vertical_overlap; }
    void set_pr_regions_vertical_overlap(bool value) { m_pr_regions_vertical_overlap = value; }
    bool get_prpof_id_valid() const { return m_prpof_id_valid; }
    void set_prpof_id_valid(bool value) { m_prpof_id_valid = value; }
    bool is_ocpp_enabled() const { return m_ocpp; }
    void set_ocpp(bool value) { m_ocpp = value; }
    bool get_pfl_flag() const { return m_pfl_flag; }
    virtual void set_pfl_flag(bool value) { m_pfl_flag = value; }
    bool get_sfl_flag() const { return m_sfl_flag; }
    virtual void set_sfl_flag(bool value) { m_sfl_flag = value; }
    bool get_qpfl_flag() const { return m_qpfl_flag; }
    virtual void set_qpfl_flag(bool value) { m_qpfl_flag = value; }
    int get_first_sfl_instance_version() const { return m_first_sfl_instance_version; }
    virtual void set_first_sfl_instance_version(int version) { m_first_sfl_instance_version = version; }
    bool is_qevii_automotive() const { return m_qevii_automotive; }
    void set_qevii_automotive_true() { m_qevii_automotive = true; }

    // ---- Secondary images and flash mappings
    // The current secondary image: list element at the flash index in multiple-flash mode,
    // else the single one; null when there is none.
    PGMIO_SEC_BITFIELD* get_sec_bitfield() const;
    // Replaces (and frees) the current secondary image; the image owns what it is given (it is
    // freed at once when multiple-flash mode has no list to hold it).
    void set_sec_bitfield(PGMIO_SEC_BITFIELD* sec_bitfield);
    // Appends to the list and counts one more flash.
    void add_sec_bitfield_list(PGMIO_SEC_BITFIELD* sec_bitfield);
    // Appends without counting.
    void push_sec_bitfield_into_list(PGMIO_SEC_BITFIELD* sec_bitfield);
    // Takes the last element out of the list without freeing it or counting; null when empty.
    PGMIO_SEC_BITFIELD* pop_sec_bitfield_from_list();
    PGMIO_SEC_BITFIELD* get_sec_bitfield_list_element(unsigned index) const;
    PGMIO_SEC_BITFIELD* get_last_sec_bitfield_list_element() const;
    // Null for an image copied outside multiple-flash mode.
    std::vector<PGMIO_SEC_BITFIELD*>* get_sec_bitfield_list() const { return m_sec_bitfield_list; }
    const unsigned char* get_sec_base_address(unsigned index) const;
    std::uint32_t get_sec_bit_size(unsigned index) const;
    std::string get_sec_device_name(unsigned index) const;
    std::uint16_t get_sec_pfl_ip_version(unsigned index) const;
    void set_sec_device_name(std::string name);
    // A new secondary image of bit_size bits copied from data, named flash_name, with a mapping
    // for the flash (an empty one for a serial-flash database flash, else one bound to the
    // flash's first constant set) holding one main block of bit_size bits.  False, and nothing
    // changed, for null data, 0 bits, a flash that is neither in the database nor in the
    // catalogue, or a catalogue flash without constant sets (after "Device %1!s! is not
    // supported").
    bool init_sec_bitfield(unsigned long bit_size, const std::string& flash_name, unsigned char* data);
    // The same into the caller's `target` (which must hold the bytes), without the database
    // and without attaching `target` to the image; the flash must be in the catalogue.
    bool init_sec_bitfield_manual(unsigned long bit_size, const std::string& flash_name, unsigned char* data,
                                  PGMIO_SEC_BITFIELD* target);
    PGMIO_FLASH_MAPPING* get_flash_mapping() const;
    // Hands the mapping to the current secondary image; without one the caller keeps it.
    void set_flash_mapping(PGMIO_FLASH_MAPPING* mapping);
    PGMIO_FLASH_MAPPING* get_flash_mapping_init() const;
    PGMIO_FLASH_MAPPING* get_last_flash_mapping_from_list() const;

    std::uint32_t get_n_flash() const { return m_n_flash; }
    std::uint32_t get_number_of_flash_device() const { return m_n_flash; }
    void set_number_of_flash(std::uint32_t n) { m_n_flash = n; }
    void add_flash() { ++m_n_flash; }
    void add_one_flash_device() { ++m_n_flash; }
    bool is_multiple_flash() const { return m_multiple_flash; }
    void set_multiple_flash_true() { m_multiple_flash = true; }
    std::uint32_t get_flash_index() const { return m_flash_index; }
    void set_flash_index(std::uint32_t index) { m_flash_index = index; }

protected:
    PGMIO_BITFIELD& operator=(const PGMIO_BITFIELD&) { return *this; }

private:
    // The main bytes' allocator: a byte made without a value is left unset (the unfilled
    // copy); every other growth of the main bytes names its value.  The bytes are an image
    // block (pgmio_image_allocator.h).
    template <class T>
    using UNSET_ALLOCATOR = PGMIO_IMAGE_ALLOCATOR<T>;

    // What the copy constructors' shared body does with the main bytes.
    enum class MAIN_BYTES
    {
        COPIED,  // copied, zero-padded or cut to the new size
        UNSET,   // made and left unset
        NONE     // not made: the caller gives the image its bytes
    };
    PGMIO_BITFIELD(const PGMIO_BITFIELD& source, unsigned long bit_size, MAIN_BYTES main);
    // The secondary image that indexed queries read.
    const PGMIO_SEC_BITFIELD* sec_at(unsigned index) const;
    // The option register's storage, made at least 4 bytes (register and shadow).
    void ensure_option_reg_storage();
    // The register of `bits` bits (when shorter) with both buffers present, and its low
    // n_low_bytes bytes set from value, the others of bytes 0 to 3 to 0xFF.
    void write_option_reg(std::uint32_t bits, std::uint32_t value, unsigned n_low_bytes);
    // The user-code window of the device's constant set: field (start, bits) for user
    // families 22 and 58.
    std::uint32_t checksum_of_fields(const ZUR_UROICE* device, bool include_all) const;

    std::uint32_t m_bit_size;
    std::uint32_t m_cff_bit_size;
    std::uint32_t m_eram_bit_size;
    std::uint32_t m_mcu_bit_size;
    std::uint32_t m_unvm_bit_size;
    std::uint32_t m_n_keys;
    std::uint32_t m_n_key_bits;
    std::uint32_t m_n_fuse_bits;
    std::uint32_t m_n_iv_bits;
    std::uint32_t m_tck_freq;
    std::uint32_t m_sld_tag_size;
    std::vector<unsigned char, UNSET_ALLOCATOR<unsigned char>> m_data;
    unsigned char* m_cff_data;
    unsigned char* m_eram_data;
    unsigned char* m_mcu_data;
    unsigned char* m_unvm_data;
    unsigned char* m_key_data;
    unsigned char* m_fuse_data;
    unsigned char* m_init_iv_data;
    unsigned char* m_swizzled_iv_data;
    unsigned char* m_sld_tag_data;
    std::string m_creator;
    std::string m_read_file_creator;
    std::string m_comment;
    std::string m_project_hash;
    std::string m_icd_device_name;
    std::string m_icd_version;
    unsigned char* m_debug_files_data;
    std::uint32_t m_debug_files_size;
    std::uint32_t m_prpof_id;
    PGMIO_CONFIG_SCHEME m_prog_mode;
    std::uint32_t m_unvm_available_bit_size;
    std::uint32_t m_jtag_user_code;
    std::uint32_t m_option_reg_value;
    std::uint32_t m_pof_id;
    std::uint32_t m_option_reg_bit_size;
    unsigned char* m_option_reg_array;
    unsigned char* m_option_reg_shadow;
    std::uint64_t m_option_reg_n_bytes;         // storage of the register
    std::uint64_t m_option_reg_shadow_n_bytes;  // storage of its shadow
    std::uint16_t m_security;
    unsigned char* m_jam_buffer;
    std::uint32_t m_jam_device_type;
    std::uint32_t m_jam_checksum;
    std::string m_core_list;
    std::uint16_t m_crc_value;
    std::vector<std::string> m_clamp_vector;
    PGMIO_SEC_BITFIELD* m_sec_bitfield;
    std::vector<PGMIO_SEC_BITFIELD*>* m_sec_bitfield_list;
    std::uint32_t m_n_flash;
    bool m_multiple_flash;
    std::uint32_t m_flash_index;
    int m_first_sfl_instance_version;
    bool m_qevii_automotive;
    bool m_checksum_action;
    bool m_remote_update;
    bool m_local_update;
    bool m_upd_page_data_only;
    bool m_on_chip_cmp;
    bool m_dcmp_during_pr;
    bool m_decrypt_during_pr;
    bool m_ocpp;
    bool m_pfl_flag;
    bool m_sfl_flag;
    bool m_qpfl_flag;
    bool m_tainted_flag;
    bool m_pr_regions_vertical_overlap;
    bool m_prpof_id_valid;
    std::string m_flash_mapping_text;
    unsigned char* m_qx_ekp_icb_data;
    unsigned char* m_qx_ekp_backup_data;
    unsigned char* m_qx_ekp_backup_address;
    unsigned char* m_icb_data;
    std::uint32_t m_icb_data_bit_size;
};
