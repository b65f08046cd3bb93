// One device position of a programming chain or programming file (PGM_CHAIN_ELEMENT): the
// device at that position, its programming file and the image read from it, the flash
// devices behind it (children, one secondary image per flash), the bitstream frames made from
// the image, its boundary-scan register and clamp settings, its constant tree, and the
// per-element options that the writers read.
//
// Ownership: an element never owns its device.  It owns its image and pre-merged image, the PR
// mask, preservation mask, sensitivity map, constant tree, boundary-scan register, the 256
// child slots, the IV arrays, the frame queue with every frame in it, the frame-information and
// CRAM-map arrays, the bit access, the clamp data and the key views.  A pointer handed to
// set_pr_mask, set_preservation_mask, set_sensitivity_map, set_bit_access,
// set_pre_merged_bitfield or set_bv_list becomes the element's; these setters do not free the
// object they replace (callers pass objects the element does not hold yet).
//
// Children: in single-flash mode child i uses slot i; in multiple-flash mode each flash owns 16
// slots, and child i of flash p uses slot 16 p + (i - children before p).  A child that has no
// slot (past 16 children of its flash, or of a 17th flash) is out of range for every slot
// query: getters answer empty, 0 or false and setters do nothing.
//
// Everything read from a file (images, secondary data, page tables, names, clamp lists) or a
// setup (option addresses, NAND limits) is checked before use: a bad value gives a message or
// a failed result, never a fatal internal error.  Broken program invariants (a null device or
// image handed to a factory, a missing constant container) are fatal internal errors.
//
// Not copyable.  One thread at a time per element; get_jtag_bsr also changes the device
// database's current device for the time of the call.
#pragma once

#include "fio.h"
#include "pgmio_jtag_info.h"
#include "pgmio_pcf_enums.h"
#include "vessick_export.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

class PGMIO_BIT_VECTOR;
class PGMIO_BITFIELD;
class PGMIO_FBGEN_BIT_ACCESS;
class PGMIO_FLASH_MAPPING;
class PGMIO_PCF_INFO;
class PGMIO_PR_MASK;
class PGMIO_REGION_MASK;
class PGMIO_SENSITIVITY_MAP;
class ZUR_UROICE;
enum NPCF_OB_DATA_TYPE : unsigned;
struct HPS_IOCSR_INFO;

// Block kind of a flash mapping: 0 bottom, 1 top, 2 main, 3 HEX; any other value means all.
enum PGM_POF_BLOCK : int
{
};

// On-chip-flash block numbers of the constant database; 0 when not applicable.
enum PGM_FLASH_BLOCK_TYPE : int
{
    PGM_FLASH_BLOCK_INVALID = 0
};

// One key slot of an element: 0 the first key, 1 the second key, 2 the confirmation of the
// first, 3 the confirmation of the second.  Any other value is a broken invariant of the caller.
enum PGM_AES_KEY_TYPE : int
{
};

// One column range of embedded memory, both ends inclusive.
struct ERAM_INFO
{
    std::int32_t start_column;
    std::int32_t end_column;
};

// One child slot: the flash programming file of a child and its operation mask.
class VESSICK_EXPORT PGM_CHILD_CHAIN_ELEMENT
{
public:
    PGM_CHILD_CHAIN_ELEMENT() = default;
    ~PGM_CHILD_CHAIN_ELEMENT() = default;

    const FIO_PATH& get_path() const { return m_path; }
    void set_path(const FIO_PATH& path) { m_path = path; }
    std::uint32_t get_operation_mask() const { return m_operation_mask; }
    void set_operation_mask(std::uint32_t mask) { m_operation_mask = mask; }

private:
    PGM_CHILD_CHAIN_ELEMENT(const PGM_CHILD_CHAIN_ELEMENT&);
    PGM_CHILD_CHAIN_ELEMENT& operator=(const PGM_CHILD_CHAIN_ELEMENT&);

    FIO_PATH m_path;
    std::uint32_t m_operation_mask = 0;
};

class VESSICK_EXPORT PGM_CHAIN_ELEMENT
{
public:
    static constexpr unsigned N_CHILD_SLOTS = 256;
    static constexpr unsigned SLOTS_PER_FLASH = 16;

    explicit PGM_CHAIN_ELEMENT(const ZUR_UROICE* device = nullptr);
    ~PGM_CHAIN_ELEMENT();

    // ---- Factories
    // Fills the element from a device and a copy of the image; `flag` has no effect.
    static bool create_chain_element(PGM_CHAIN_ELEMENT* element, const ZUR_UROICE* device,
                                     const PGMIO_BITFIELD* image, bool flag);
    // Fills the element by reading the file named by its path (see the implementation notes
    // for every step); on failure the reader's objects are freed and the element keeps its
    // device and image.  The frames of a configuration image are built at once: an image that
    // its device's converter refuses (see PGMIO_F2P and the option-register rule of
    // PGMIO_BITFIELD) fails here, with the converter's one error, so that no output is made
    // without its configuration data.
    static bool create_chain_element(PGM_CHAIN_ELEMENT* element, bool build_constant_tree, FIO_PATH* search_path,
                                     bool create_pgm_bitstream, PGMIO_CONFIG_SCHEME scheme,
                                     bool short_missing_message, bool reader_flag);

    // ---- Device and image
    const ZUR_UROICE* get_device() const { return m_device; }
    // Stores the device ("device != NULL"), takes its name as display name and drops the
    // boundary-scan register.
    void set_device(const ZUR_UROICE* device);
    PGMIO_BITFIELD* get_bitfield() const { return m_bitfield; }
    // Takes the image (null allowed), freeing the previous one unless it is the same; reads its
    // user code and applies its clamp list.
    void set_bitfield(PGMIO_BITFIELD* image);
    PGMIO_BITFIELD* get_pre_merged_bitfield() const { return m_pre_merged_bitfield; }
    void set_pre_merged_bitfield(PGMIO_BITFIELD* image) { m_pre_merged_bitfield = image; }
    PGMIO_PR_MASK* get_pr_mask() const { return m_pr_mask; }
    void set_pr_mask(PGMIO_PR_MASK* mask) { m_pr_mask = mask; }
    PGMIO_REGION_MASK* get_preservation_mask() const { return m_preservation_mask; }
    void set_preservation_mask(PGMIO_REGION_MASK* mask) { m_preservation_mask = mask; }
    PGMIO_SENSITIVITY_MAP* get_sensitivity_map() const { return m_sensitivity_map; }
    void set_sensitivity_map(PGMIO_SENSITIVITY_MAP* map) { m_sensitivity_map = map; }
    PGMIO_FBGEN_BIT_ACCESS* bit_access() const { return m_bit_access; }
    // Takes the object, deleting the one held before unless it is the same.
    void set_bit_access(PGMIO_FBGEN_BIT_ACCESS* access);

    // ---- Plain fields
    std::uint32_t get_operation_mask() const { return m_operation_mask; }
    void set_operation_mask(std::uint32_t mask) { m_operation_mask = mask; }
    std::uint32_t get_prpof_operation_mask() const { return m_prpof_operation_mask; }
    void set_prpof_operation_mask(std::uint32_t mask) { m_prpof_operation_mask = mask; }
    int get_position() const { return m_position; }
    void set_position(int position) { m_position = position; }
    FIO_PATH& get_path() { return m_path; }
    const FIO_PATH& get_path() const { return m_path; }
    void set_path(const FIO_PATH& path) { m_path = path; }
    FIO_PATH& get_prpof() { return m_prpof; }
    void set_prpof(const FIO_PATH& path) { m_prpof = path; }
    std::int64_t* get_filetime() { return &m_filetime; }
    PGM_BIT_ARRAY& pdata() { return m_pdata; }
    PGM_BIT_ARRAY& vdata() { return m_vdata; }
    PGM_BIT_ARRAY& edata() { return m_edata; }
    PGM_BIT_ARRAY& mask() { return m_mask; }
    std::string get_user_display_name() const { return m_user_display_name; }
    // The text up to the argument's first NUL.
    void set_user_display_name(const std::string& name);
    const std::string& get_device_full_name() const { return m_device_full_name; }
    void set_device_full_name(const std::string& name) { m_device_full_name = name; }
    FIO_PATH& get_ips_path() { return m_ips_path; }
    void set_ips_path(const FIO_PATH& path) { m_ips_path = path; }
    FIO_PATH& get_ekp_path() { return m_ekp_path; }
    // Takes the five key words of an EKP file into the image of an on-chip-flash POF, or with an
    // empty path restores the element's own words (read again from its file).  False, with the
    // image's words restored, for a file of another family or die, one that cannot be read, or an
    // image that does not hold the words; false without any change for other elements.
    bool set_ekp_path(const FIO_PATH& path);
    std::uint32_t get_n_key_bits() const { return m_n_key_bits; }
    void set_n_key_bits(std::uint32_t bits) { m_n_key_bits = bits; }
    std::uint32_t get_n_keys() const { return m_n_keys; }
    void set_n_keys(std::uint32_t n) { m_n_keys = n; }
    std::uint32_t get_n_iv_bits() const { return m_n_iv_bits; }
    FIO_PATH* get_gen_tcrypt_tlk_path() { return &m_gen_tcrypt_tlk_path; }
    void set_gen_tcrypt_tlk_path(const FIO_PATH& path) { m_gen_tcrypt_tlk_path = path; }
    FIO_PATH get_tcrypt_tlk_path() const { return m_tcrypt_tlk_path; }
    void set_tcrypt_tlk_path(const FIO_PATH& path) { m_tcrypt_tlk_path = path; }
    FIO_PATH* get_kpf_path() { return &m_kpf_path; }
    void set_kpf_path(const FIO_PATH& path) { m_kpf_path = path; }
    FIO_PATH* get_keyf1_path() { return &m_keyf1_path; }
    void set_keyf1_path(const FIO_PATH& path) { m_keyf1_path = path; }
    FIO_PATH* get_keyf2_path() { return &m_keyf2_path; }
    void set_keyf2_path(const FIO_PATH& path) { m_keyf2_path = path; }
    const std::string& get_key1_id() const { return m_key1_id; }
    void set_key1_id(const std::string& id) { m_key1_id = id; }
    const std::string& get_key2_id() const { return m_key2_id; }
    void set_key2_id(const std::string& id) { m_key2_id = id; }
    std::uint32_t get_bv_list_crc_value() const { return m_bv_list_crc_value; }
    void set_bv_list_crc_value(std::uint32_t crc) { m_bv_list_crc_value = crc; }
    PGMIO_CONFIG_SCHEME get_bitstream_mode() const { return m_bitstream_mode; }
    void set_bitstream_mode(PGMIO_CONFIG_SCHEME mode) { m_bitstream_mode = mode; }

    bool get_initiate_config() const { return m_initiate_config; }
    void set_initiate_config(bool v) { m_initiate_config = v; }
    bool get_back_ground_prog() const { return m_back_ground_prog; }
    void set_back_ground_prog(bool v) { m_back_ground_prog = v; }
    bool get_hps_data_encryption() const { return m_hps_data_encryption; }
    void set_hps_data_encryption(bool v) { m_hps_data_encryption = v; }
    bool get_add_header_to_hps_data() const { return m_add_header_to_hps_data; }
    void set_add_header_to_hps_data(bool v) { m_add_header_to_hps_data = v; }
    bool get_tcrypt_lockto() const { return m_tcrypt_lockto; }
    void set_tcrypt_lockto(bool v) { m_tcrypt_lockto = v; }
    bool get_gen_tcrypt_lockto() const { return m_gen_tcrypt_lockto; }
    void set_gen_tcrypt_lockto(bool v) { m_gen_tcrypt_lockto = v; }
    bool generate_key_prog_file() const { return m_generate_key_prog_file; }
    void set_generate_key_prog_file(bool v) { m_generate_key_prog_file = v; }
    bool use_config_io() const { return m_use_config_io; }
    void set_use_config_io_instruction(bool v) { m_use_config_io = v; }

    bool is_es_device() const { return m_es_device; }
    void set_es_device(bool v) { m_es_device = v; }
    bool is_es_pof() const { return m_es_pof; }
    void set_es_pof(bool v) { m_es_pof = v; }
    bool allow_confdone_ignore() const { return m_allow_confdone_ignore; }
    void set_allow_confdone_ignore(bool v) { m_allow_confdone_ignore = v; }
    bool get_sfl_ip_present() const { return m_sfl_ip_present; }
    void set_sfl_ip_present(bool v) { m_sfl_ip_present = v; }
    bool has_sfl_child() const { return m_has_sfl_child; }
    void set_has_sfl_child(bool v) { m_has_sfl_child = v; }
    bool get_pfl_ip_present() const { return m_pfl_ip_present; }
    void set_pfl_ip_present(bool v) { m_pfl_ip_present = v; }
    bool get_qpfl_ip_present() const { return m_qpfl_ip_present; }
    void set_qpfl_ip_present(bool v) { m_qpfl_ip_present = v; }
    bool get_npfl_ip_present() const { return m_npfl_ip_present; }
    void set_npfl_ip_present(bool v) { m_npfl_ip_present = v; }
    bool get_pr_ip_present() const { return m_pr_ip_present; }
    void set_pr_ip_present(bool v) { m_pr_ip_present = v; }
    bool get_pfl_use_crc_check() const { return m_pfl_use_crc_check; }
    void set_pfl_use_crc_check(bool v) { m_pfl_use_crc_check = v; }
    bool has_pfl_child() const { return m_has_pfl_child; }
    void set_has_pfl_child(bool v) { m_has_pfl_child = v; }
    bool has_qpfl_child() const { return m_has_qpfl_child; }
    void set_has_qpfl_child(bool v) { m_has_qpfl_child = v; }
    bool has_npfl_child() const { return m_has_npfl_child; }
    void set_has_npfl_child(bool v) { m_has_npfl_child = v; }
    bool has_ufp_child() const { return m_has_ufp_child; }
    void set_has_ufp_child(bool v) { m_has_ufp_child = v; }
    int get_ufp_instance_id() const { return m_ufp_instance_id; }
    void set_ufp_instance_id(int id) { m_ufp_instance_id = id; }
    std::uint32_t get_ufp_base_address() const { return m_ufp_base_address; }
    void set_ufp_base_address(std::uint32_t a) { m_ufp_base_address = a; }
    std::uint32_t get_ufp_csr_base_address() const { return m_ufp_csr_base_address; }
    void set_ufp_csr_base_address(std::uint32_t a) { m_ufp_csr_base_address = a; }
    bool get_configure_volatile_security_key() const { return m_configure_volatile_security_key; }
    void set_configure_volatile_security_key(bool v) { m_configure_volatile_security_key = v; }
    bool get_cvp_pcie_enabled_flag() const { return m_cvp_pcie_enabled_flag; }
    // True only when `flag` is and the image enables configuration over PCIe.
    void set_cvp_pcie_enabled_flag(bool flag);
    bool get_use_unified_engine() const { return m_use_unified_engine; }
    void set_use_unified_engine(bool v) { m_use_unified_engine = v; }
    bool get_use_gfpdb() const { return m_use_gfpdb; }
    void set_use_gfpdb(bool v) { m_use_gfpdb = v; }
    void set_n_children(unsigned n) { m_n_children = n; }
    std::uint32_t get_cram_non_w4_frame_size() const { return m_cram_non_w4_frame_size; }
    void set_cram_non_w4_frame_size(std::uint32_t size)
    {
        if (size != 0)
            m_cram_non_w4_frame_size = size;
    }
    bool get_cram_pr_fail_to_write_last_frame() const { return m_cram_pr_fail_to_write_last_frame; }
    void set_cram_pr_fail_to_write_last_frame(bool v) { m_cram_pr_fail_to_write_last_frame = v; }
    int get_smh_type() const { return m_smh_type; }
    void set_smh_type(int type) { m_smh_type = type; }
    // Keeps `path` only when the device supports HPS I/O files (an empty path otherwise).
    void set_hps_iocsr_file(std::string path);
    bool get_auto_search_file() const { return m_auto_search_file; }
    void set_auto_search_file(bool v) { m_auto_search_file = v; }
    bool get_ext_spi_clk() const { return m_ext_spi_clk; }
    void set_ext_spi_clk(bool v) { m_ext_spi_clk = v; }
    std::uint32_t get_fast_spi_clk() const { return m_fast_spi_clk; }
    void set_fast_spi_clk(std::uint32_t v) { m_fast_spi_clk = v; }
    bool is_good_quillstoke() const { return m_good_quillstoke; }
    void set_pr_write_count(std::uint32_t count)
    {
        if (count != 0)
            m_pr_write_count = count;
    }
    std::uint32_t get_pr_read_count() const { return m_pr_read_count; }
    void set_pr_read_count(std::uint32_t count)
    {
        if (count != 0)
            m_pr_read_count = count;
    }
    bool get_skip_eram_if_necessary() const { return m_skip_eram_if_necessary; }
    void set_skip_eram_if_necessary(bool v) { m_skip_eram_if_necessary = v; }
    bool get_external_encrption() const { return m_external_encryption; }
    void set_external_encryption(bool v) { m_external_encryption = v; }
    bool get_prevent_bitstream_recreation() const { return m_prevent_bitstream_recreation; }
    void set_prevent_bitstream_recreation(bool v) { m_prevent_bitstream_recreation = v; }

    // ---- Flash counters kept in the image (0, false or nothing without an image)
    unsigned get_number_of_flash_device() const;
    void set_number_of_flash_device(unsigned n);
    void add_one_flash_device();
    unsigned get_flash_index() const;
    void set_flash_index(unsigned index);
    bool is_multiple_flash() const;
    void set_multiple_flash_true();

    // ---- Child flash devices: setup
    // A flash (or the element's device) without constant sets is refused with "Device %1!s! is
    // not supported" and false.
    bool setup_cfi_child_device(std::string* name, unsigned operation_mask, bool append);
    bool setup_cfi_child_devices(std::string* name, unsigned operation_mask, unsigned count);
    bool setup_cfi_child_devices(std::vector<std::string> names, unsigned operation_mask, unsigned count);
    bool setup_child_device(std::string* name, unsigned operation_mask, bool use_serial_flash_database);
    bool setup_cfi_child_device(std::string name, FIO_PATH& path);
    bool setup_cfi_child_device(std::string name, FIO_PATH& path, unsigned flash_index);
    bool load_child_data(FIO_PATH& path, bool raw, unsigned flash_index);

    // ---- Loader predicates
    bool is_pfl() const;
    bool is_sfl() const;
    bool supports_pfl() const;
    bool supports_sfl() const;
    void set_sfl(bool value);
    bool has_pfl_pof_child() const;
    bool has_sfl_jic_child() const;
    static bool is_pofid_jtagid_based_sfl_grammar(const ZUR_UROICE* device, bool& sfl_supported);

    // ---- Child queries
    unsigned get_n_children(PGM_POF_BLOCK kind) const;
    unsigned get_n_children(int kind) const { return get_n_children(PGM_POF_BLOCK(kind)); }
    unsigned get_n_children_in_one_flash(unsigned flash) const;
    unsigned get_blocks_n_children(unsigned long kind_mask) const;
    std::uint32_t get_child_start_addr(unsigned index, PGM_POF_BLOCK kind) const;
    std::uint32_t get_child_bitstream_size(unsigned index, PGM_POF_BLOCK kind) const;
    int get_child_flash_map_type(unsigned index, PGM_POF_BLOCK kind) const;
    bool is_child_locked(unsigned index) const;
    std::uint32_t get_blocks_child_start_addr(unsigned index, unsigned long kind_mask) const;
    std::uint32_t get_blocks_child_bitstream_size(unsigned index, unsigned long kind_mask) const;
    void get_child_filename(unsigned index, FIO_PATH& out) const;
    void set_child_filename(unsigned index, FIO_PATH& path);
    std::uint32_t get_child_operation_mask(unsigned index) const;
    void set_child_operation_mask(unsigned mask, unsigned index);
    void set_last_child_operation_mask(unsigned mask, unsigned index_checked, unsigned slot);
    std::string get_child_user_display_name(unsigned index) const;
    // Does nothing: a child's display name is always computed.
    void set_child_user_display_name(std::string name, unsigned index, bool flag);
    std::uint32_t get_child_checksum(unsigned index, bool flag, bool per_flash) const;
    std::uint32_t get_sfl_image_checksum(bool flag) const;
    // 0 stored, 1 invalid (slot outside 0 to 255, address outside the flash, or a bad page
    // table or NAND reserved-block setting), 2 overlapping the NAND reserved block.
    int set_child_option_address(int slot, unsigned address, bool check, unsigned flash_index);
    std::uint32_t get_option_address(int slot) const { return m_option_address[slot]; }
    bool has_child_option_address(int slot) const { return m_has_child_option_address[slot]; }
    void set_has_child_option_address(int slot, bool value) { m_has_child_option_address[slot] = value; }
    int find_cfi_device_page();
    unsigned get_actual_flash_page_index(unsigned index) const;
    unsigned get_n_page_before_flash_index(unsigned flash) const;
    static std::string convert_cfi_name_to_qspi(std::string name);
    static std::string convert_cfi_name_to_nand(std::string name);
    void set_pgme_max_nrb_addr(std::uint32_t a) { m_pgme_max_nrb_addr = a; }
    void set_pgme_nrb_start_addr(std::uint32_t a) { m_pgme_nrb_start_addr = a; }
    void set_pgme_nrb_end_addr(std::uint32_t a) { m_pgme_nrb_end_addr = a; }

    // ---- Flash map and frames
    // Rebuilds flash 0's mapping from its option-bit page table; false (with a message) when
    // the table or its pages lie outside the secondary data.
    bool merge_cfi_bitfield() { return create_flash_map_from_bitfield(); }
    void merge_flash_mapping(const PGMIO_BITFIELD* other, unsigned flash_index);
    void merge_flash_mapping_cdf(const PGMIO_BITFIELD* other, PGMIO_FLASH_MAPPING* mapping, unsigned flash_index);
    PGM_FLASH_BLOCK_TYPE get_icb_backup_block(unsigned long* address, bool* icb, PGMIO_CONFIG_SCHEME* scheme);
    void init_bv_list();
    void clear_bv_list();
    // Builds the frames of the element's image with the device's converter; false when the
    // converter refused the device or the image (its error posted; the element has no frames).
    bool generate_bv_list(bool create_pgm_bitstream);
    void copy_bv_list(std::deque<PGMIO_BIT_VECTOR*>& destination, bool drop_last, bool skip_first);
    void copy_reverse_bv_list(std::deque<PGMIO_BIT_VECTOR*>& destination, bool drop_first, bool skip_first);
    std::deque<PGMIO_BIT_VECTOR*>* get_bv_list() const { return m_bv_list; }
    void set_bv_list(std::deque<PGMIO_BIT_VECTOR*>* list) { m_bv_list = list; }

    // ---- Security options and JTAG access
    std::uint32_t get_security_opt_no_pr() const { return m_security_opt_no_pr; }
    void set_security_opt_no_pr(std::uint32_t v) { m_security_opt_no_pr = v; }
    std::uint32_t get_security_opt_no_jtag_key() const { return m_security_opt_no_jtag_key; }
    void set_security_opt_no_jtag_key(std::uint32_t v) { m_security_opt_no_jtag_key = v; }
    std::uint32_t get_security_opt_no_jtag_ext() const { return m_security_opt_no_jtag_ext; }
    void set_security_opt_no_jtag_ext(std::uint32_t v) { m_security_opt_no_jtag_ext = v; }
    void set_security(std::uint16_t value);
    bool is_jtag_disabled() const;
    PGM_JTAG_BSR* get_jtag_bsr();
    void clear_jtag_bsr();
    // Applies the image's clamp list; false for an entry naming no cell, a setting other than
    // 0, 1, S or Z, or a list longer than the cells + 1.
    bool init_jtag_bsr();
    const PGM_BIT_ARRAY* instr(PGM_INSTR_NAME name) const;
    void set_isp_clamp_bsr_data(unsigned char* data, std::uint32_t n_bytes);
    unsigned char* get_isp_clamp_bsr_data() const { return m_isp_clamp_bsr_data; }
    std::uint32_t get_isp_clamp_bsr_n_bytes() const { return m_isp_clamp_bsr_n_bytes; }

    // ---- Option data, checksums and constant tree
    bool create_pcf_tree(bool from_database);
    PGMIO_PCF_INFO* get_pcf_info() const { return m_pcf_info; }
    void set_pcf_info(PGMIO_PCF_INFO* info);
    void get_usercode_from_pof();
    std::uint32_t get_checksum(bool flag) const;
    std::uint32_t get_bitstream_size(bool skip_first) const;
    std::uint32_t get_iocsr_size() const;
    bool get_bitstream_option_data(PGMIO_PCF_OPTIONS_ENUM option, char* buf, std::uint32_t n_bytes,
                                   std::uint32_t* n_bits) const;
    bool get_bitstream_fbgen_option_data(NPCF_OB_DATA_TYPE kind, char* buf, std::uint32_t n_bytes,
                                         std::uint32_t* n_bits) const;
    bool modify_option_bit(NPCF_OB_DATA_TYPE kind, unsigned char* data, std::uint32_t n_bytes,
                           std::uint32_t& n_bits);
    const ZUR_UROICE* get_sec_device(unsigned index) const;
    bool set_sec_device_name(std::string name);
    bool set_last_sec_device_name(std::string name, unsigned index);
    bool init_sec_bitfield(unsigned char* data, unsigned index);
    // The active-serial device of child 0 and its cascade count; null with count 0 for a bad
    // cascade suffix or size.
    const ZUR_UROICE* get_asc_dev_info(std::uint32_t& cascaded_count);
    std::uint32_t get_asc_mode_info() const;
    bool get_nrb_info(std::uint32_t& address, std::uint32_t& size, std::uint32_t flash_index) const;

    // ---- Keys, IV and encryption settings
    // Key views live in private mappings (zeroed, locked in memory, kept out of core dumps);
    // get_key hands out a pointer into the view, never a copy.  Key bytes never reach a message
    // or a trace.  A type outside 0 to 3 is the fatal internal error "bad key type value".
    //
    // Geometry (keys, key bits, IV bits) by the device's user family; false when the mapping
    // cannot be made.  A filled slot is released first.
    bool init_key(PGM_AES_KEY_TYPE type);
    // Wipes the whole view, unmaps it and closes the mapping; an empty slot stays empty.
    void delete_key(PGM_AES_KEY_TYPE type);
    const unsigned char* get_key(PGM_AES_KEY_TYPE type) const;
    // One hexadecimal digit, `index` counting from 1 in typing order (0 is a broken invariant);
    // the slot is made on first use.  Indexes past the key's digits are ignored (true); a
    // character that is not a hexadecimal digit answers false and changes nothing.
    bool set_key_char(PGM_AES_KEY_TYPE type, unsigned index, unsigned char ch);
    // Types 0 and 1 only (false otherwise); an empty slot answers true and leaves `text`.
    // Lower-case hexadecimal, in typing order when `most_significant_first`.
    bool get_key_string(PGM_AES_KEY_TYPE type, std::string& text, bool most_significant_first) const;
    // Type 0 against slot 2, type 1 against slot 3; false when either is empty.
    bool check_confirm_key(PGM_AES_KEY_TYPE type) const;
    // Loads n_key_bits / 8 bytes of `key` into a fresh slot.
    void set_key_for_pr(const unsigned char* key, PGM_AES_KEY_TYPE type);
    bool encrypt_bitstream() const;

    // Rebuilds the IV (n_iv_bits / 8 bytes, zero without a key): its seed words come from the
    // system's random source, or in regression mode from the fixed words of the settings
    // "PGMIO_FIXED_*_ICV".  Fixed words that give an all-0x00 or all-0xFF first half are refused
    // (an error is posted and the IV stays zero).
    void initialize_iv();
    unsigned char* get_iv() const { return m_iv; }
    unsigned char* get_swizzled_iv() const { return m_swizzled_iv; }
    // A copy of n_iv_bits / 8 bytes.
    void set_swizzled_iv(unsigned char* bytes);
    bool import_iv() const;
    unsigned char* get_imported_init_iv() const;
    unsigned char* get_imported_swizzled_iv() const;
    // Copies the arrays into the image (which must exist); a null array or a zero count leaves
    // that part of the image as it is.  The caller keeps its arrays.
    void set_imported_iv_data(unsigned char* init_iv, unsigned char* swizzled_iv, unsigned n_iv_bits);
    bool compress_bitstream() const;
    void set_compress_bitstream(bool value);
    bool decompress_pr_bitstream() const;
    void set_decompress_pr_bitstream(bool value);
    bool decrypt_pr_bitstream() const;
    void set_decrypt_pr_bitstream(bool value);

    // ---- Image checks and derived values
    // Whether a 16-byte ICB header spells its magic in its even bytes 0 to 10 and carries the
    // right CRC-16 in bytes 12 and 14.
    static bool check_icb_backup_integrity(const unsigned char* header);
    // Checks the ICB blocks of an on-chip-flash POF (warning when bad); answers the check or
    // `accept`.
    bool check_qx_integrity(bool accept);
    // Whether the 4-byte feature identifier read from a device fits the element's device;
    // with `report` an unfitting one posts EPGMIO_INCOMPATIBLE_FEATURE_ID.
    bool check_qx_fid(const unsigned char* fid, bool report);
    // Column ranges sorted by start, computed once; the element keeps them.
    ERAM_INFO* get_eram_info(std::uint32_t& count);
    ERAM_INFO* get_lutram_info(std::uint32_t& count);
    std::uint32_t get_edcrc_div();
    std::uint32_t get_edcrc_delay();
    std::uint32_t get_minimum_emr_interval();
    std::uint32_t get_pr_load_count();
    std::uint32_t get_pr_write_count();
    bool get_w4_info(std::uint32_t core_frame_index);
    bool internal_scrubbing_enable();

    // ---- IPS and HPS I/O files
    // Writes the register as an I/O pin state file (through a temporary file); false with
    // EPGMIO_FILE_IO_ERROR when it cannot be written, or when the device has no register.
    bool write_ips_file(const FIO_PATH& path);
    // Reads an I/O pin state file into the register (no DTD, no external entity); false with a
    // message for an unreadable or malformed file or another device.  Cells set before an error
    // keep their new settings.  A device without a register takes no settings, but its file is
    // read and refused the same way.
    bool read_ips_file(const FIO_PATH& path);
    bool support_hps_iocsr(bool report, bool* single_segment, bool require_segments);
    bool write_hps_iocsr_file();
    bool read_hps_iocsr_file(FIO_PATH path, std::vector<HPS_IOCSR_INFO*>** list, std::string* device_name,
                             std::uint32_t* settings);
    // A new array (the caller deletes it) of the CFF bits in reverse order; null without frames,
    // image or CFF bits.
    unsigned char* get_flipped_iocsr_data() const;

    // ---- Family traits and predicates
    bool bitstream_compression_allowed() const;
    bool is_advanced_family() const;
    bool supports_ekp() const;
    bool supports_tlk() const;
    bool has_pr_regions_vertically_overlapped() const;
    bool is_pr_image() const;
    bool is_cvp_pcie_image() const;
    bool is_rbf() const;
    bool is_ekp(bool any_family) const;
    bool is_ekp_quillstoke(bool* is_family) const;
    bool is_quillstoke(bool check_pof) const;
    bool is_sram_quillstoke(bool* is_family) const;
    bool jebroves_special_treat(unsigned kind) const;
    bool jv_zv_special_treat(unsigned kind) const;
    // Whether the setting "PGMIO_ENABLE_QEV_POF_COMPATIBLE_JAM_DATA" is on, for the QEVV and
    // HOLLERD families only.
    bool unobscure_qev_pof_compatible_ini() const;
    // The factory flash-loader image for the device (PFL or SFL); only a plain file name is
    // formed: a name that would leave the programmer folder gives an empty path.
    static void get_helper_filename(const ZUR_UROICE* device, FIO_PATH* path, bool pfl, bool* sfl_supported);
    static bool get_pof_speedmode_image(const ZUR_UROICE* device, std::string& path);
    bool write_pof(bool write_clamp, FIO_PATH path, bool use_sec);

private:
    PGM_CHAIN_ELEMENT(const PGM_CHAIN_ELEMENT&);
    PGM_CHAIN_ELEMENT& operator=(const PGM_CHAIN_ELEMENT&);

    bool create_flash_map_from_bitfield();
    // The element's file kind: "." and the extension of m_path, lower-cased when asked; empty
    // for an empty path.
    std::string file_kind(bool lower) const;
    bool is_kind(int fio_kind) const;
    // The slot of a child, or -1 when it has none.
    int child_slot(unsigned index) const;
    unsigned n_all_children() const;
    // Reads the loader image of the element's device; true when it was read and taken.  Without
    // one the element gets an empty image of its device's size; false, and no image, after
    // "Device %1!s! is not supported" when the device has no constant sets.
    bool load_loader_image(bool* loaded);
    void release_keys();
    // The first frame of `kind`, or of block kind 33 for a frame-generator device when
    // `option_frame`; null when none.
    PGMIO_BIT_VECTOR* first_frame(int kind) const;
    PGMIO_BIT_VECTOR* option_frame() const;
    ERAM_INFO* memory_ranges(int mem_type, std::uint32_t& size, std::unique_ptr<ERAM_INFO[]>& info);
    std::uint32_t ekp_key_data_size() const;
    bool write_periphery_stream(std::uint32_t padding_words, bool& attempted);
    bool write_segment_file();

    const ZUR_UROICE* m_device;
    std::uint32_t m_operation_mask = 0;
    std::uint32_t m_prpof_operation_mask = 0;
    int m_position = 0;
    PGMIO_BITFIELD* m_bitfield = nullptr;
    PGMIO_BITFIELD* m_pre_merged_bitfield = nullptr;
    PGMIO_PR_MASK* m_pr_mask = nullptr;
    PGMIO_REGION_MASK* m_preservation_mask = nullptr;
    PGMIO_SENSITIVITY_MAP* m_sensitivity_map = nullptr;
    FIO_PATH m_path;
    FIO_PATH m_prpof;
    std::int64_t m_filetime = 0;
    PGM_BIT_ARRAY m_pdata;
    PGM_BIT_ARRAY m_vdata;
    PGM_BIT_ARRAY m_edata;
    PGM_BIT_ARRAY m_mask;
    PGMIO_PCF_INFO* m_pcf_info = nullptr;
    std::string m_user_display_name;
    std::string m_device_full_name;
    PGM_JTAG_BSR* m_jtag_bsr = nullptr;
    FIO_PATH m_ips_path;
    FIO_PATH m_ekp_path;
    PGM_CHILD_CHAIN_ELEMENT** m_children = nullptr;
    std::uint32_t m_n_key_bits = 0;
    std::uint32_t m_n_keys = 0;
    unsigned char* m_keys[4] = {nullptr, nullptr, nullptr, nullptr};
    unsigned char* m_iv = nullptr;
    unsigned char* m_swizzled_iv = nullptr;
    std::uint32_t m_n_iv_bits = 0;
    FIO_PATH m_gen_tcrypt_tlk_path;
    FIO_PATH m_tcrypt_tlk_path;
    FIO_PATH m_kpf_path;
    FIO_PATH m_keyf1_path;
    FIO_PATH m_keyf2_path;
    std::string m_key1_id;
    std::string m_key2_id;
    std::deque<PGMIO_BIT_VECTOR*>* m_bv_list = nullptr;
    std::uint32_t m_bv_list_crc_value = 0xFFFFFFFFu;
    PGMIO_CONFIG_SCHEME m_bitstream_mode = PGMIO_CONFIG_SCHEME(23);
    bool m_initiate_config = false;
    bool m_back_ground_prog = false;
    bool m_hps_data_encryption = false;
    bool m_add_header_to_hps_data = false;
    bool m_tcrypt_lockto = false;
    bool m_gen_tcrypt_lockto = false;
    bool m_generate_key_prog_file = false;
    bool m_use_config_io = false;
    bool m_es_device = false;
    bool m_es_pof = true;
    bool m_allow_confdone_ignore = true;
    bool m_sfl_ip_present = false;
    bool m_has_sfl_child = false;
    bool m_pfl_ip_present = false;
    bool m_qpfl_ip_present = false;
    bool m_npfl_ip_present = false;
    bool m_pr_ip_present = false;
    bool m_pfl_use_crc_check = false;
    bool m_has_pfl_child = false;
    bool m_has_qpfl_child = false;
    bool m_has_npfl_child = false;
    bool m_has_ufp_child = false;
    int m_ufp_instance_id = 0;
    std::uint32_t m_ufp_base_address = 0;
    std::uint32_t m_ufp_csr_base_address = 0;
    bool m_configure_volatile_security_key = true;
    bool m_bsr_warning_posted = false;
    bool m_cvp_pcie_enabled_flag = false;
    bool m_use_unified_engine = false;
    bool m_use_gfpdb = false;
    std::uint32_t m_n_children = 0;
    std::uint32_t m_option_address[N_CHILD_SLOTS] = {};
    bool m_has_child_option_address[N_CHILD_SLOTS] = {};
    std::uint32_t m_pgme_max_nrb_addr = 0xFFFFFFFFu;
    std::uint32_t m_pgme_nrb_start_addr = 0xFFFFFFFFu;
    std::uint32_t m_pgme_nrb_end_addr = 0xFFFFFFFFu;
    void* m_key_mappings[4] = {nullptr, nullptr, nullptr, nullptr};
    std::uint32_t m_pr_load_count = 0;
    std::uint32_t m_pr_write_count = 0;
    std::uint32_t m_pr_read_count = 0;
    std::uint32_t m_cram_non_w4_frame_size = 0;
    bool m_cram_pr_fail_to_write_last_frame = false;
    int m_smh_type = -1;
    std::uint32_t m_n_w4_info = 0xFFFFFFFFu;
    std::uint32_t* m_w4_info = nullptr;
    std::uint32_t m_edcrc_div = 0;
    std::uint32_t m_edcrc_delay = 0xFFFFFFFFu;
    std::uint32_t m_minimum_emr_interval = 0;
    unsigned char** m_cram_map = nullptr;
    std::uint32_t m_n_cram_map = 0;
    bool m_internal_scrubbing = false;
    bool m_internal_scrubbing_known = false;
    std::uint32_t m_eram_size = 0;
    std::unique_ptr<ERAM_INFO[]> m_eram_info;
    std::uint32_t m_lutram_size = 0;
    std::unique_ptr<ERAM_INFO[]> m_lutram_info;
    FIO_PATH m_hps_iocsr_file;
    bool m_auto_search_file = false;
    bool m_ext_spi_clk = false;
    std::uint32_t m_fast_spi_clk = 0;
    bool m_good_quillstoke = false;
    PGMIO_FBGEN_BIT_ACCESS* m_bit_access = nullptr;
    bool m_skip_eram_if_necessary = true;
    bool m_external_encryption = false;
    std::uint32_t m_security_opt_no_pr = 0;
    std::uint32_t m_security_opt_no_jtag_key = 0;
    std::uint32_t m_security_opt_no_jtag_ext = 0;
    bool m_prevent_bitstream_recreation = false;
    unsigned char* m_isp_clamp_bsr_data = nullptr;
    std::uint32_t m_isp_clamp_bsr_n_bytes = 0;
};
