// The conversion setup (PGMIO_CCF): what a programming-file conversion is to produce.  It
// names the output file, the target configuration device or flash memory and an optional
// helper (flash-loader) device, and holds up to eight user pages plus the configuration-flash
// page (CCF_PAGE_CMF, 8), each a set of parallel chains of chain elements, four lists of HEX
// inputs, the rank list (the order in which pages and files were added), per-page addressing
// and the conversion flags.  Many settings are forwarded to the file options the setup points
// to.
//
// Indexing: a page index runs 0..8, 0xFFFFFFFF meaning the current page; a chain index must be
// below the page's chain count; in the add operations the position 0xFFFFFFFF or the current
// length appends, a smaller one inserts before that entry and a larger one fails.
//
// Ownership: the setup owns its nine pages; a page owns the elements of its chains except
// elements that carry an encryption key (its destructor leaves those alone).  The HEX lists
// own their entries.  The file options, advanced options and internal configuration option
// belong to the caller.  A setup is not copyable (pages are never shared).
//
// Bad indexes never fail hard: getters answer false, 0, an empty string or vector, or a
// reference to a per-thread sentinel that is reset to its empty value on every miss.  Values
// read from setup or programming files (pages, chains, schemes, addresses, image offsets) are
// checked before use.  One thread at a time per setup.
#pragma once

#include "fio.h"
#include "pgmio_pcf_enums.h"
#include "vessick_export.h"

#include <cstdint>
#include <iosfwd>
#include <list>
#include <map>
#include <string>
#include <utility>
#include <vector>

struct DSET_QX_DEV_OPTIONS_INFO;
class GFPDB_QSPI_MGR;
class PGM_CHAIN_ELEMENT;
class PGMIO_BITFIELD;
class PGMIO_CPF_ADVANCED_OPTIONS;
class PGMIO_FILE_OPTIONS;
class PGMIO_FLASH_MAPPING;
class ZUR_UROICE;

// How a page is placed: 0 after the previous page, 1 between its start and end address, 2 at
// its start address.
enum PGMIO_PAGE_ADDRESS_MODE : unsigned
{
};

// Kind of an input tree item and of a rank entry: 0 top boot, 1 main block, 2 page, 3 bottom
// boot, 4 HEX file, 5 chain, 6 SOF file, 7 configuration-flash-memory data.
enum PGMIO_COF_TREE_ITEM_TYPE : unsigned
{
};

// Result of the prechecks: 0 passes, any other value stops the conversion.
typedef unsigned PGMIO_SRAM_ERROR_CODE;

// A vector with the setup's position rule, bounded delete and block moves.  get_item answers a
// per-thread sentinel (a value-initialised T, reset on every miss) for a bad index.
template <class T> class PGMIO_LIST : public std::vector<T>
{
public:
    PGMIO_LIST() = default;
    PGMIO_LIST(const PGMIO_LIST&) = default;
    PGMIO_LIST& operator=(const PGMIO_LIST&) = default;
    virtual ~PGMIO_LIST() = default;

    unsigned n_items() const { return static_cast<unsigned>(this->size()); }
    // Appends for 0xFFFFFFFF or the length, inserts before a smaller position, refuses a larger.
    bool add_item(const T& item, unsigned position)
    {
        if (position == 0xFFFFFFFFu || position == this->size())
            this->push_back(item);
        else if (position < this->size())
            this->insert(this->begin() + position, item);
        else
            return false;
        return true;
    }
    // Removes one entry (0xFFFFFFFF the last); false on an empty list or a position past the end.
    bool del_item(unsigned index)
    {
        if (this->empty())
            return false;
        if (index == 0xFFFFFFFFu)
            index = n_items() - 1;
        if (index >= this->size())
            return false;
        this->erase(this->begin() + index);
        return true;
    }
    T& get_item(unsigned index)
    {
        if (index < this->size())
            return (*this)[index];
        thread_local T sentinel{};
        sentinel = T{};
        return sentinel;
    }
    bool clr_list()
    {
        this->clear();
        return true;
    }
    // Swaps the block [first, first + count) with its neighbour before (-1) or after (+1).
    bool move(int first, int count, int direction)
    {
        if (first < 0 || count < 0 || (direction != -1 && direction != 1))
            return false;
        const std::size_t n = this->size();
        const std::size_t f = static_cast<std::size_t>(first);
        const std::size_t c = static_cast<std::size_t>(count);
        if (direction < 0)
        {
            if (f == 0 || f + c > n)
                return false;
            T neighbour = (*this)[f - 1];
            this->erase(this->begin() + (f - 1));
            this->insert(this->begin() + (f - 1 + c), neighbour);
        }
        else
        {
            if (f + c >= n)
                return false;
            T neighbour = (*this)[f + c];
            this->erase(this->begin() + (f + c));
            this->insert(this->begin() + f, neighbour);
        }
        return true;
    }
    bool move_up(int first, int count) { return move(first, count, -1); }
    bool move_down(int first, int count) { return move(first, count, +1); }
};

// One HEX input: path, address offset, absolute (true) or relative-to-offset addressing, and
// byte order.
class VESSICK_EXPORT HEX_FILE
{
public:
    HEX_FILE() = default;
    HEX_FILE(const FIO_PATH& path, std::uint32_t offset, bool little_endian)
        : m_path(path), m_offset(offset), m_little_endian(little_endian)
    {
    }

    FIO_PATH m_path;
    std::uint32_t m_offset = 0;
    bool m_absolute = true;
    bool m_little_endian = false;
};

class VESSICK_EXPORT HEX_FILE_LIST : public PGMIO_LIST<HEX_FILE>
{
};

// One page of a setup.
class VESSICK_EXPORT CCF_PAGE
{
public:
    static constexpr unsigned N_CHAINS = 8;

    CCF_PAGE() = default;
    // Deletes every element of its chains that carries no encryption key.
    virtual ~CCF_PAGE();
    CCF_PAGE(const CCF_PAGE&) = delete;
    CCF_PAGE& operator=(const CCF_PAGE&) = delete;

    std::uint32_t m_n_chains = 1;
    std::uint32_t m_page_flags = 0;
    std::uint32_t m_start_address = 0;
    std::uint32_t m_end_address = 0xFFFFFFFFu;
    std::string m_user_name;
    PGMIO_LIST<PGM_CHAIN_ELEMENT*> m_chains[N_CHAINS];
    std::uint8_t m_padding_mask = 0;
    PGMIO_PAGE_ADDRESS_MODE m_address_mode = PGMIO_PAGE_ADDRESS_MODE(0);
};

class VESSICK_EXPORT PGMIO_CCF
{
public:
    // A rank entry: (kind, index); kinds 0 top boot or main block, 2 SOF page, 3 bottom boot,
    // 4 HEX file, 7 configuration-flash-memory data.  The index of a file entry is where the
    // file landed in its list (an append records the new last index, never 0xFFFFFFFF); the
    // n-th entry of kind 3 or 4 names the n-th file of its list.
    typedef std::pair<std::uint32_t, std::uint32_t> CCF_RANK;

    static constexpr std::uint32_t AP_CONF_MASTER = 0;
    static constexpr std::uint32_t AP_HIGH_BYTE = 1;
    static constexpr std::uint32_t AP_LOW_BYTE = 2;
    static constexpr std::uint32_t PGMIO_APF_WCAS_WIDTH = 3;
    static constexpr unsigned CCF_PAGE_CMF = 8;
    static constexpr unsigned N_USER_PAGES = 8;
    static constexpr unsigned CURRENT_PAGE = 0xFFFFFFFFu;

    // The sixth to tenth arguments have no effect.  An empty device name becomes "NONE".
    PGMIO_CCF(FIO_PATH output_file, std::string device, PGMIO_FILE_OPTIONS* options, unsigned width,
              unsigned n_pages, bool = false, double = 0.0, double = 0.0, bool = false, bool = false);
    virtual ~PGMIO_CCF();
    PGMIO_CCF(const PGMIO_CCF&) = delete;
    PGMIO_CCF& operator=(const PGMIO_CCF&) = delete;

    // ---- Options and plain values
    PGMIO_FILE_OPTIONS* get_file_options() const { return m_file_options; }
    void set_file_options(PGMIO_FILE_OPTIONS* options) { m_file_options = options; }
    PGMIO_CPF_ADVANCED_OPTIONS* get_cpf_advanced_options() const { return m_adv_options; }
    void set_cpf_advanced_options(PGMIO_CPF_ADVANCED_OPTIONS* options) { m_adv_options = options; }
    // The options of the configuration block of an on-chip flash device (not owned; the
    // caller keeps them alive while the setup is converted).  A setup for internal
    // configuration (scheme 14) needs them, typically PGMIO_FILE_OPTIONS::
    // get_internal_configuration_option(): without them the conversion is refused with an error
    // naming the device.
    DSET_QX_DEV_OPTIONS_INFO* get_internal_configuration_option() const { return m_internal_configuration_option; }
    void set_internal_configuration_option(DSET_QX_DEV_OPTIONS_INFO* option) { m_internal_configuration_option = option; }

    unsigned get_width() const { return m_width; }
    // 1..8: sets the data-width option, the width and every page's chain count.
    bool set_width(unsigned width);
    unsigned get_n_pages() const { return m_n_pages; }
    bool set_n_pages(unsigned n);
    unsigned get_page() const { return m_page; }
    bool set_page(unsigned page);
    // Next page modulo the page count; with no pages the current page stays.
    void set_next_page();
    // From page 0 to page 7, else one back.
    void set_prev_page();

    bool set_page_number(unsigned number, unsigned page);
    bool clr_page_number(unsigned number, unsigned page);
    // 0 (or nothing) for a page past 8 (flags) or 7 (table).
    std::uint32_t get_page_flags(unsigned page) const;
    std::uint32_t get_page_table(unsigned page) const;
    void set_page_table(std::uint32_t value, unsigned page);

    void set_start_address(std::uint32_t address, unsigned page);
    void set_end_address(std::uint32_t address, unsigned page);
    std::uint32_t get_start_address(unsigned page) const;
    std::uint32_t get_end_address(unsigned page) const;
    void set_padding_mask(std::uint8_t mask, unsigned page);
    std::uint8_t get_padding_mask(unsigned page) const;
    void set_page_user_name(const std::string& name, unsigned page);
    std::string get_page_user_name(unsigned page) const;

    std::uint32_t get_option_start_address() const { return m_option_start_address; }
    void set_option_start_address(std::uint32_t a) { m_option_start_address = a; }
    std::uint32_t get_nrb_addr() const { return m_nrb_addr; }
    void set_nrb_addr(std::uint32_t a) { m_nrb_addr = a; }
    std::uint32_t get_max_nrb_addr() const { return m_max_nrb_addr; }
    void set_max_nrb_addr(std::uint32_t a) { m_max_nrb_addr = a; }
    std::uint32_t get_nrb_size() const { return m_nrb_size; }
    void set_nrb_size(std::uint32_t a) { m_nrb_size = a; }

    // ---- Chains
    bool add_sof_file(FIO_PATH* path, unsigned position, unsigned chain, unsigned page);
    // A null element is the fatal internal error "chain_element != NULL".
    bool add_chain_element(PGM_CHAIN_ELEMENT* element, unsigned position, unsigned chain, unsigned page);
    unsigned get_n_sof_files(unsigned chain, unsigned page) const;
    const FIO_PATH& get_sof_file(unsigned position, unsigned chain, unsigned page) const;
    // A copy of the chain's pointers; under fast passive parallel (scheme copy 6) chain 0.
    std::vector<PGM_CHAIN_ELEMENT*> get_device_chain(unsigned chain, unsigned page) const;
    void get_device_chain(std::vector<PGM_CHAIN_ELEMENT*>& out, unsigned chain, unsigned page) const;
    bool del_sof_file(unsigned position, unsigned chain, unsigned page);
    bool move_up_sof_files(int first, int count, unsigned chain, unsigned page);
    bool move_down_sof_files(int first, int count, unsigned chain, unsigned page);
    // Deletes the elements of the chain it empties (keys or not) and drops the page's rank entry.
    bool clear_chain(unsigned chain, unsigned page);
    bool add_cmf_data(unsigned index);

    // ---- HEX lists
    // Each add_*_file copies *file into its list (at `position`; 0xFFFFFFFF appends), with
    // `offset` as the copy's offset: the setup does not take the caller's HEX_FILE, which stays
    // the caller's (a HEX_FILE on the stack will do).  False for a null file or a position
    // past the list's end.
    bool add_top_boot_file(HEX_FILE* file, unsigned position, std::uint32_t offset);
    const HEX_FILE& get_top_boot_file(unsigned index);
    unsigned get_n_top_boot_files() const { return m_top_boot_files.n_items(); }
    bool del_top_boot_file(unsigned index) { return m_top_boot_files.del_item(index); }
    bool move_up_top_boot_files(int first, int count) { return m_top_boot_files.move_up(first, count); }
    bool move_down_top_boot_files(int first, int count) { return m_top_boot_files.move_down(first, count); }

    bool add_main_block_file(HEX_FILE* file, unsigned position, std::uint32_t offset);
    HEX_FILE& get_main_block_file(unsigned index);
    unsigned get_n_main_block_files() const { return m_main_block_files.n_items(); }
    bool del_main_block_file(unsigned index) { return m_main_block_files.del_item(index); }
    bool move_up_main_block_files(int first, int count) { return m_main_block_files.move_up(first, count); }
    bool move_down_main_block_files(int first, int count) { return m_main_block_files.move_down(first, count); }

    bool add_bottom_boot_file(HEX_FILE* file, unsigned position, std::uint32_t offset);
    HEX_FILE& get_bottom_boot_file(unsigned index);
    unsigned get_n_bottom_boot_files() const { return m_bottom_boot_files.n_items(); }
    bool del_bottom_boot_file(unsigned index) { return m_bottom_boot_files.del_item(index); }
    bool move_up_bottom_files(int first, int count) { return m_bottom_boot_files.move_up(first, count); }
    bool move_down_bottom_files(int first, int count) { return m_bottom_boot_files.move_down(first, count); }

    bool add_hex_file(HEX_FILE* file, unsigned position, std::uint32_t offset);
    HEX_FILE& get_hex_file(unsigned index);
    unsigned get_n_hex_files() const { return m_hex_files.n_items(); }

    // ---- Rank list
    std::list<CCF_RANK>* get_rankings() { return &m_rankings; }
    // Once: reverses the list, then boot entries (kind 0) to the front, kinds 3 and 4 to the back.
    void reverse_rankings();

    // ---- Names and paths
    const FIO_PATH& get_output_file() const { return m_output_file; }
    void set_output_file(const FIO_PATH& path) { m_output_file = path; }
    void set_output_file(FIO_PATH* path)
    {
        if (path != nullptr)
            m_output_file = *path;
    }
    FIO_PATH get_diff_path() const { return m_diff_path; }
    void set_diff_path(const FIO_PATH& path) { m_diff_path = path; }
    const FIO_PATH& get_hlpr_file() const { return m_hlpr_file; }
    void set_hlpr_file(const FIO_PATH& path) { m_hlpr_file = path; }
    const std::string* get_device() const { return &m_device; }
    // Also the configuration EPROM name of the file options.
    void set_device(const std::string& name);
    const std::string* get_hlpr_device() const { return &m_hlpr_device; }
    void set_hlpr_device(const std::string& name) { m_hlpr_device = name; }
    std::string get_boot_page() const { return m_boot_page; }
    void set_boot_page(const std::string& name) { m_boot_page = name; }

    std::uint32_t get_version() const { return m_version; }
    void set_version(std::uint32_t v) { m_version = v; }
    std::uint16_t get_pfl_cfi_pof_version() const { return m_pfl_cfi_pof_version; }
    void set_pfl_cfi_pof_version(std::uint16_t v) { m_pfl_cfi_pof_version = v; }
    std::uint32_t get_final_cascaded_asc_count();
    void set_final_cascaded_asc_count(std::uint32_t n);
    std::uint32_t get_prompt_cascaded_asc_count() const { return m_prompt_cascaded_asc_count; }
    void set_prompt_cascaded_asc_count(std::uint32_t n) { m_prompt_cascaded_asc_count = n; }
    std::uint32_t get_extra_front_padding_bit_count() const { return m_extra_front_padding; }
    void set_extra_front_padding_bit_count(std::uint32_t n) { m_extra_front_padding = n; }

    // ---- Flags
    bool get_pof_hex() const { return m_pof_hex; }
    void set_pof_hex(bool v) { m_pof_hex = v; }
    bool get_mem_map_file() const { return m_mem_map_file; }
    void set_mem_map_file(bool v) { m_mem_map_file = v; }
    bool is_apnd_remote_update() const { return m_apnd_remote_update; }
    void set_apnd_remote_update(bool v) { m_apnd_remote_update = v; }
    bool is_base_remote_update() const { return m_base_remote_update; }
    void set_base_remote_update(bool v) { m_base_remote_update = v; }
    bool is_base_local_update() const { return m_base_local_update; }
    void set_base_local_update(bool v) { m_base_local_update = v; }
    bool is_apnd_local_update() const { return m_apnd_local_update; }
    void set_apnd_local_update(bool v) { m_apnd_local_update = v; }
    bool is_complete_local_update() const { return m_complete_local_update; }
    void set_complete_local_update(bool v) { m_complete_local_update = v; }
    bool compiler_flow() const { return m_compiler_flow; }
    void set_compiler_flow(bool v) { m_compiler_flow = v; }
    bool start_from_next_block() const { return m_start_from_next_block; }
    void set_start_from_next_block(bool v) { m_start_from_next_block = v; }
    bool is_parse_error() const { return m_parse_error; }
    void set_parse_error(bool v) { m_parse_error = v; }
    bool get_no_cpf_limits() const { return m_no_cpf_limits; }
    void set_no_cpf_limits(bool v) { m_no_cpf_limits = v; }
    bool is_option_reg_used() const { return m_option_reg_used; }
    void set_is_option_reg_used(bool v) { m_option_reg_used = v; }
    bool get_is_nrb_reg_used() const { return m_nrb_reg_used; }
    void set_is_nrb_reg_used(bool v) { m_nrb_reg_used = v; }
    bool is_cmf_reg_used() const { return m_cmf_reg_used; }
    void set_is_cmf_reg_used(bool v) { m_cmf_reg_used = v; }
    bool is_tcpf_flow() const { return m_tcpf_flow; }
    void set_tcpf_flow(bool v) { m_tcpf_flow = v; }
    bool get_dynamic_cmp() const { return m_dynamic_cmp; }
    void set_dynamic_cmp(bool v) { m_dynamic_cmp = v; }
    bool get_create_fif_file() const { return m_create_fif_file; }
    void set_create_fif_file(bool v) { m_create_fif_file = v; }
    bool get_create_cvp_file() const { return m_create_cvp_file; }
    void set_create_cvp_file(bool v) { m_create_cvp_file = v; }
    bool get_create_hps_iocsr_file() const { return m_create_hps_iocsr_file; }
    void set_create_hps_iocsr_file(bool v) { m_create_hps_iocsr_file = v; }
    bool get_auto_create_rpd() const { return m_auto_create_rpd; }
    void set_auto_create_rpd(bool v) { m_auto_create_rpd = v; }
    bool get_rpd_little_endian() const { return m_rpd_little_endian; }
    void set_rpd_little_endian(bool v) { m_rpd_little_endian = v; }
    bool get_use_scrub() const { return m_use_scrub; }
    void set_use_scrub(bool v) { m_use_scrub = v; }
    bool get_use_clearset_scrub() const { return m_use_clearset_scrub; }
    void set_use_clearset_scrub(bool v) { m_use_clearset_scrub = v; }
    bool get_write_block_memory_contents() const { return m_write_block_memory_contents; }
    void set_write_block_memory_contents(bool v) { m_write_block_memory_contents = v; }
    bool get_ignore_zpds_id_check() const { return m_ignore_zpds_id_check; }
    void set_ignore_zpds_id_check(bool v) { m_ignore_zpds_id_check = v; }
    bool get_ignore_condone_check() const { return m_ignore_condone_check; }
    void set_ignore_condone_check(bool v) { m_ignore_condone_check = v; }

    // ---- Settings forwarded to the file options.  Without file options the getters answer as
    // a default PGMIO_FILE_OPTIONS and the setters do nothing.
    bool get_zpds_bin() const;
    void set_zpds_bin(bool b);
    bool get_hex_address_count_down() const;
    void set_hex_address_count_down(bool b);
    std::uint32_t get_hex_start_address() const;
    void set_hex_start_address(std::uint32_t a);
    double get_int_clk_freq() const;
    void set_int_clk_freq(std::string text);
    double get_freq_div() const;
    void set_freq_div(double d);
    void set_ext_clk(bool b);
    bool get_prog_res() const;
    void set_prog_res(bool b);
    bool get_low_voltage_eprom() const;
    void set_low_voltage_eprom(bool b);
    void set_use_compression(bool b);
    PGMIO_CONFIG_SCHEME get_passive_prog_mode() const;
    void set_passive_prog_mode(PGMIO_CONFIG_SCHEME s);
    std::uint32_t get_user_code() const;
    void set_user_code(std::uint32_t code);
    bool get_auto_inc_user_code() const;
    void set_auto_inc_user_code(bool b);
    bool use_chksum_as_usercode() const;
    void use_chksum_as_usercode(bool b);

    // ---- Element keys and security options, by (position, chain, page)
    bool is_bitstream_cmp_enabled(unsigned p, unsigned c, unsigned g) const;
    void set_compress_bitstream(unsigned p, unsigned c, unsigned g);
    bool is_bitstream_encrypt_enabled(unsigned p, unsigned c, unsigned g) const;
    bool is_decompression_pr_bitstream(unsigned p, unsigned c, unsigned g) const;
    void set_decompression_pr_bitstream(unsigned p, unsigned c, unsigned g);
    bool is_decryption_pr_bitstream(unsigned p, unsigned c, unsigned g) const;
    void set_decryption_pr_bitstream(unsigned p, unsigned c, unsigned g);
    std::string get_key1_id(unsigned p, unsigned c, unsigned g) const;
    std::string get_key2_id(unsigned p, unsigned c, unsigned g) const;
    void set_key1_id(std::string id, unsigned p, unsigned c, unsigned g);
    void set_key2_id(std::string id, unsigned p, unsigned c, unsigned g);
    FIO_PATH* get_keyf1_path(unsigned p, unsigned c, unsigned g);
    FIO_PATH* get_keyf2_path(unsigned p, unsigned c, unsigned g);
    FIO_PATH* get_kpf_path(unsigned p, unsigned c, unsigned g);
    void set_keyf1_path(FIO_PATH& path, unsigned p, unsigned c, unsigned g);
    void set_keyf2_path(FIO_PATH& path, unsigned p, unsigned c, unsigned g);
    void set_kpf_path(FIO_PATH& path, unsigned p, unsigned c, unsigned g);
    bool is_gen_kpf(unsigned p, unsigned c, unsigned g) const;
    void set_gen_kpf(bool b, unsigned p, unsigned c, unsigned g);
    bool is_gen_tcrypt_lockto(unsigned p, unsigned c, unsigned g) const;
    void set_gen_tcrypt_lockto(bool b, unsigned p, unsigned c, unsigned g);
    FIO_PATH* get_gen_tcrypt_lockto_path(unsigned p, unsigned c, unsigned g);
    void set_gen_tcrypt_lockto_path(FIO_PATH& path, unsigned p, unsigned c, unsigned g);
    // False for a missing page; true for an existing page whose chain or element is missing.
    bool is_volatile_encryption(unsigned p, unsigned c, unsigned g) const;
    void set_volatile_encryption(bool b, unsigned p, unsigned c, unsigned g);
    // Every element of every page and chain.
    void set_volatile_encryption(bool on);
    unsigned long get_security_opt_no_jtag_ext(unsigned p, unsigned c, unsigned g) const;
    void set_security_opt_no_jtag_ext(unsigned long v, unsigned p, unsigned c, unsigned g);
    unsigned long get_security_opt_no_jtag_key(unsigned p, unsigned c, unsigned g) const;
    void set_security_opt_no_jtag_key(unsigned long v, unsigned p, unsigned c, unsigned g);
    unsigned long get_security_opt_no_pr(unsigned p, unsigned c, unsigned g) const;
    void set_security_opt_no_pr(unsigned long v, unsigned p, unsigned c, unsigned g);
    // A null device is the fatal internal error "device != NULL".
    static bool is_aes_supported(const ZUR_UROICE* device);
    // The text before the first " - ", else the text itself.
    static std::string strip_key_value_from_keyid(std::string text);

    // ---- Key-programming (EKP) files
    // For every element that asks for one, in page, chain and element order, writes the
    // key-programming program (STAPL text with the key, compiled to byte code, zlib-compressed
    // unless asked otherwise) to the element's key-programming path, and on request keeps the
    // text beside it and writes SVF files.  `pof_file` is read only for the on-chip-flash
    // family.  Stops at the first failure (files of earlier elements stay) and answers false
    // with a posted message; every file it writes is mode 0600 and written whole, temporary
    // text files are removed on every path, and no key text reaches a message or a trace.
    bool generate_key_prog_file(FIO_PATH pof_file);
    // The four key-file options, off by default: the tamper-protection (key-secure) bit, a
    // copy of the STAPL text beside the output, uncompressed byte code, the SVF files.
    void set_ekp_key_secure(bool on) { m_ekp_key_secure = on; }
    bool is_ekp_key_secure() const { return m_ekp_key_secure; }
    void set_ekp_keep_text(bool on) { m_ekp_keep_text = on; }
    bool is_ekp_keep_text() const { return m_ekp_keep_text; }
    void set_ekp_uncompressed(bool on) { m_ekp_uncompressed = on; }
    bool is_ekp_uncompressed() const { return m_ekp_uncompressed; }
    void set_ekp_svf(bool on) { m_ekp_svf = on; }
    bool is_ekp_svf() const { return m_ekp_svf; }

    // ---- Derived queries
    PGMIO_PAGE_ADDRESS_MODE get_addr_scheme(unsigned page) const;
    void set_addr_scheme(unsigned page, PGMIO_PAGE_ADDRESS_MODE mode);
    // The common default scheme of the chain's devices; a missing or differing mode is reported
    // as a non-fatal internal error and leaves the scheme unchanged.
    void set_default_prog_mode();
    bool check_file_options(const ZUR_UROICE* device);
    unsigned get_cascaded_asc_count();
    static bool get_ru_info(const PGMIO_BITFIELD* image, const ZUR_UROICE* eprom_device, PGMIO_FILE_OPTIONS* options,
                            unsigned char& page_mask, bool remote, PGMIO_FLASH_MAPPING* mapping,
                            unsigned long* page1_start, std::string file_name);
    // 64-bit arithmetic; the end (in bits past the option area) of the page with the greatest
    // start, 0 when that end is not above the option area.  `data_bytes` bounds every read.
    // Each page read adds a block "Page_<i>" to `mapping` (when given) of the page's size, but
    // of at most 8 * data_bytes bits.
    static unsigned long get_size_of_pof_data(const unsigned char* data, unsigned char page_mask,
                                              unsigned page_table_offset, unsigned option_area_offset,
                                              PGMIO_FLASH_MAPPING* mapping, std::uint64_t data_bytes);
    static bool write_pof(const FIO_PATH& path, const PGMIO_BITFIELD* image, const ZUR_UROICE* device);
    bool write_smh();

    // ---- Setup files
    // Writes the setup as an XML setup file (COF), whole or not at all.  False, with the file
    // error posted and the target untouched, when a write fails, a value holds a control
    // character or invalid UTF-8, or the setup has top-boot files (the format has no element
    // for them).  Clears the HPS I/O flag when the first element cannot produce that file.
    bool write_cof(FIO_PATH path);
    // One `sof_data` block (page) and one `hex_block` (index into the list of `type`: 1 main
    // block, 3 bottom boot, 4 user HEX).  False when a value cannot be written.
    bool write_sof_data_xml(std::ostream& out, unsigned page);
    bool write_hex_data_xml(std::ostream& out, unsigned index, PGMIO_COF_TREE_ITEM_TYPE type);
    // Fills `ccf` from an XML setup file or a text setup file, resolves the configuration
    // device (*is_nand receives its NAND flag; may be null) and, with `allow_cvp`, marks a CvP
    // chain.  False with a posted message when the file is not a usable setup: a missing or
    // unreadable file ("Can't save or open file"), a file that is neither (no XML declaration
    // line, no "[Version]" section: "<file> is not a conversion setup file"), XML errors.  An
    // empty or blank file is an empty setup: nothing is read, the device is resolved as usual.
    // A value out of range or out of order sets the parse-error flag (and makes the result
    // false) without a message of its own.
    static bool read_cof(FIO_PATH path, PGMIO_CCF* ccf, bool* is_nand, bool allow_cvp);
    // Moves the elements past the first of chain 0 of every page to the low-byte chain of the
    // three-chain active-parallel layout.
    bool ap_cof_upgrade();

    // The text setup: sections (the header line as written) to keys to values.
    typedef std::map<std::string, std::map<std::string, std::string>> CCF_MAP;
    // False when the file is not a text setup or an add failed.
    static bool open_ccf(FIO_PATH path, PGMIO_CCF* ccf);
    // Loads the file; false for a missing file or a line above the line limit.
    static bool read_ccf_from_disk(CCF_MAP& map, FIO_PATH path);
    static std::string get_ccf_value(const CCF_MAP& map, const std::string& section, const std::string& key);
    static unsigned get_ccf_value_int(const CCF_MAP& map, const std::string& section, const std::string& key,
                                      unsigned default_value);

    // ---- Prechecks
    PGMIO_SRAM_ERROR_CODE precheck_list();
    PGMIO_SRAM_ERROR_CODE precheck_file_type();
    PGMIO_SRAM_ERROR_CODE precheck_internal_configuration_page();
    PGMIO_SRAM_ERROR_CODE precheck_internal_configuration_chain(bool quiet);

private:
    // The steps of write_cof_body, over the text being written.
    friend struct PGMIO_COF_WRITE;
    bool write_cof_body(std::ostream& out);
    PGMIO_SRAM_ERROR_CODE precheck_pld_mode();
    PGMIO_SRAM_ERROR_CODE precheck_cfg_device();
    PGMIO_SRAM_ERROR_CODE precheck_asc_device(const ZUR_UROICE* device, GFPDB_QSPI_MGR* mgr);
    PGMIO_SRAM_ERROR_CODE precheck_zpd2_device(const ZUR_UROICE* device);
    PGMIO_SRAM_ERROR_CODE precheck_cfi_device(const ZUR_UROICE* device);
    PGMIO_SRAM_ERROR_CODE precheck_brannow_device(const ZUR_UROICE* device);

    // The page for an index (0xFFFFFFFF the current page); null past 8.
    CCF_PAGE* page_at(unsigned page) const;
    // The page when it is below the page count, else null.
    CCF_PAGE* user_page(unsigned page) const;
    // The chain when page < page count and chain < the page's chain count, else null.
    PGMIO_LIST<PGM_CHAIN_ELEMENT*>* chain_at(unsigned chain, unsigned page) const;
    PGM_CHAIN_ELEMENT* element_at(unsigned p, unsigned c, unsigned g) const;
    unsigned resolve(unsigned page) const { return page == CURRENT_PAGE ? m_page : page; }
    bool place_element(PGM_CHAIN_ELEMENT* element, unsigned position, unsigned chain, unsigned page);
    bool add_hex(HEX_FILE_LIST& list, std::uint32_t kind, HEX_FILE* file, unsigned position, std::uint32_t offset);
    bool page_may_carry_mode(unsigned page) const;
    const PGMIO_FILE_OPTIONS& options_or_default() const;

    PGMIO_FILE_OPTIONS* m_file_options;
    PGMIO_CPF_ADVANCED_OPTIONS* m_adv_options = nullptr;
    unsigned m_width;
    unsigned m_n_pages;
    unsigned m_page = 0;
    std::uint32_t m_page_table[N_USER_PAGES] = {};
    std::uint32_t m_option_start_address = 0;
    std::uint32_t m_nrb_addr = 0xFFFFFFFFu;
    std::uint32_t m_max_nrb_addr = 0xFFFFFFFFu;
    std::uint32_t m_nrb_size = 0xFFFFFFFFu;
    CCF_PAGE* m_pages[CCF_PAGE_CMF + 1];
    HEX_FILE_LIST m_top_boot_files;
    HEX_FILE_LIST m_main_block_files;
    HEX_FILE_LIST m_bottom_boot_files;
    HEX_FILE_LIST m_hex_files;
    std::list<CCF_RANK> m_rankings;
    bool m_page_in_rank_list[CCF_PAGE_CMF + 1] = {};
    FIO_PATH m_output_file;
    FIO_PATH m_diff_path;
    FIO_PATH m_hlpr_file;
    std::string m_device;
    std::string m_hlpr_device;
    PGMIO_CONFIG_SCHEME m_config_scheme = PGMIO_CONFIG_SCHEME(0);
    bool m_pof_hex = false;
    bool m_mem_map_file = false;
    std::uint32_t m_version = 0;
    std::uint16_t m_pfl_cfi_pof_version = 3;
    bool m_apnd_remote_update = false;
    bool m_base_remote_update = false;
    bool m_base_local_update = false;
    bool m_apnd_local_update = false;
    bool m_complete_local_update = false;
    bool m_compiler_flow = false;
    bool m_start_from_next_block = false;
    bool m_parse_error = false;
    bool m_no_cpf_limits = false;
    bool m_option_reg_used = false;
    bool m_nrb_reg_used = false;
    bool m_cmf_reg_used = false;
    bool m_tcpf_flow = false;
    bool m_dynamic_cmp = false;
    bool m_create_fif_file = false;
    bool m_create_cvp_file = false;
    bool m_create_hps_iocsr_file = false;
    bool m_auto_create_rpd = false;
    bool m_rpd_little_endian = true;
    bool m_use_scrub = false;
    bool m_use_clearset_scrub = false;
    bool m_write_block_memory_contents = false;
    bool m_ignore_zpds_id_check = true;
    bool m_ignore_condone_check = false;
    std::uint32_t m_final_cascaded_asc_count = 1;
    std::uint32_t m_prompt_cascaded_asc_count = 1;
    std::uint32_t m_extra_front_padding = 0;
    std::string m_boot_page;
    DSET_QX_DEV_OPTIONS_INFO* m_internal_configuration_option = nullptr;
    bool m_ekp_key_secure = false;
    bool m_ekp_keep_text = false;
    bool m_ekp_uncompressed = false;
    bool m_ekp_svf = false;
};
