// The device-information database: 78 programming traits per record for every device family,
// selected constant-set (PCF) names, devices and parts, kept in one compressed file
// ("<device database>/programmer/fandle_info.pcf", magic "PGMIO_DM") that the generator here
// writes from the source table and the parts list.
//
// A reading manager (the default) reads the file when it is constructed.  The file is outside
// input: a missing or unreadable file posts EPGMIO_FILE_IO_ERROR with its path; any defect
// (wrong magic, wrong identifier of the source table, broken compression, sizes, counts, codes
// or end marks that do not agree, a table entry or identifier out of range) posts
// EPGMIO_CRC_ERROR and leaves the manager without records, so that every lookup answers null.
// A file that holds the same bytes as the last one that read good in this process is not
// inflated and parsed again: the manager copies the records read then.
//
// Lookups answer a new record that the caller owns, so the manager can be dropped as soon as
// the lookups are done.  A lookup argument outside its enumeration is a fatal internal error.
// One thread at a time per manager.
//
// File layout (numbers little-endian): "PGMIO_DM", the 32 characters of
// PGMIO_DEV_INFO_CSV_MD5, the u32 payload size S, the payload as one zlib stream, two zero
// bytes.  Payload: u32 version 1, u32 record count 68, u32 values per record 78; each record
// as 78 values (a type code byte, then the value in the code's form) and "END1"; "END2"; then
// the family, device and part tables (code, u32 count, one u32 record index per value,
// 0xFFFFFFFF for none).
#pragma once

#include "vessick_export.h"

#include <cstdint>
#include <string>
#include <vector>

class FIO_PATH;
enum DEV_FAMILY_ENUM : int;
enum DEV_DEVICE_ENUM : int;

// One record: the 78 device-information keys, in file and column order.  A new record has
// empty strings and every other field 0.  Strings hold at most 255 bytes.
class VESSICK_EXPORT PGMIO_DEVICE_INFO
{
public:
    std::uint32_t family = 0;  // DEV_FAMILY_ENUM
    std::string pcf;
    std::uint32_t device = 0;  // DEV_DEVICE_ENUM
    std::uint32_t part = 0;    // part number
    bool skip_pof_bitstream_conversion = false;
    bool no_flash_option_for_unvm = false;
    bool ini_fbgen_flow = false;
    bool support_legacy_f2p = false;
    bool support_ba_flow = false;
    bool support_ob = false;
    bool support_download_mode = false;
    bool support_sld = false;
    bool support_asc = false;
    std::string support_asc_ini;
    bool support_remote_local_update = false;
    bool need_brannow_padding_mask = false;
    bool support_aes_wo_ini = false;
    bool unsupported_by_zpd2 = false;
    bool unsupported_by_brannow = false;
    bool allow_partial_frame = false;
    bool jtag_program_initialize_in_rti = false;
    bool issue_apf_disengage = false;
    std::uint32_t jtag_program_initialize_microsec = 0;
    std::uint32_t jtag_configuration_prepad_bits = 0;
    std::uint32_t jtag_program_startup_tck = 0;
    std::uint32_t aes_n_fuse_bits = 0;
    std::uint32_t aes_fuse_bit_location = 0;
    std::uint32_t aes_n_nv_key_bits = 0;
    std::uint32_t aes_n_v_key_bits = 0;
    std::uint32_t aes_n_verify_bits = 0;
    std::uint32_t n_iv_bits = 0;
    std::uint32_t ekp_alg_family = 0;
    std::uint8_t ps_cmp_dclk_ratio = 0;
    std::uint8_t fpp_cmp_dclk_ratio = 0;
    std::uint8_t fppx16_cmp_dclk_ratio = 0;
    std::uint8_t fppx32_cmp_dclk_ratio = 0;
    std::uint32_t cmp_fbgen_start_block = 0;
    std::uint32_t cmp_fbgen_end_block = 0;
    std::uint32_t cmp_end_padding_alignement = 0;
    bool cmp_end_pad_with_one = false;
    bool support_prpof = false;
    bool need_factory_instr = false;
    bool need_config_io_instr = false;
    std::uint32_t n_tck_ticks_after_config_io = 0;
    bool advanced_family = false;
    bool as_cb_hold_time_issue = false;
    bool as_cb_4byte_addressing = false;
    bool as_read_in_two_steps = false;
    std::uint32_t as_second_offset_addr = 0;
    std::uint32_t asx1_second_offset_extra_bytes = 0;
    std::uint32_t asx4_second_offset_extra_bytes = 0;
    std::uint8_t asc_dummy_cycle = 0;
    std::uint8_t spi_dummy_clk_x1_128mb = 0;
    std::uint8_t spi_dummy_clk_x1_256mb = 0;
    std::uint8_t spi_dummy_clk_x4_128mb = 0;
    std::uint8_t spi_dummy_clk_x4_256mb = 0;
    std::uint32_t supported_max_cascaded_asc_count = 0;
    std::uint32_t as_minimum_flash_density = 0;
    bool skip_fbgen = false;
    std::string cfg_dev;  // default configuration device, at most 16 characters
    std::uint32_t cvp_post_iocsr_padding_cbws = 0;
    std::uint32_t hps_post_iocsr_padding_cbws = 0;
    std::uint32_t cvp_pre_core_padding_cbws = 0;
    std::uint32_t cvp_pre_cmp_core_padding_cbws = 0;
    std::uint32_t cvp_pre_enc_core_padding_cbws = 0;
    std::uint32_t fbgen_cvp_core_start_block = 0;
    std::uint32_t fbgen_hps_core_start_block = 0;
    bool support_ru_cvp = false;
    bool support_fi = false;
    bool fi_program_twice = false;
    bool use_sdm = false;
    std::uint32_t flash_width_bits = 0;
    std::uint32_t default_prog_mode = 0;
    std::string dummy_string;
    std::uint8_t dummy_byte = 0;
    std::uint16_t dummy_word = 0;
    std::uint32_t dummy_dword = 0;
    bool dummy_bool = false;
};

// Value codes of the file.
enum PGMIO_MANAGER_TYPE : std::uint8_t
{
    PGMIO_MANAGER_DEVID_ENUM = 0,  // u32 (read, never written)
    PGMIO_MANAGER_DEVID_STR = 1,   // u8 length, bytes
    PGMIO_MANAGER_STRING = 2,      // u8 length, bytes
    PGMIO_MANAGER_BOOL = 3,        // one byte, 0 or 1
    PGMIO_MANAGER_BYTE = 4,
    PGMIO_MANAGER_WORD = 5,        // u16
    PGMIO_MANAGER_DWORD = 6,       // u32
    PGMIO_MANAGER_ENUM = 7,        // u32
    PGMIO_MANAGER_FAMILY_TBL = 8,
    PGMIO_MANAGER_DEVICE_TBL = 10,
    PGMIO_MANAGER_PART_TBL = 11
};

class VESSICK_EXPORT PGMIO_DEV_INFO_MANAGER
{
public:
    static constexpr unsigned TOTAL_DEVICE_DATABASE_MEMBER = 78;
    static constexpr unsigned TOTAL_DATABASE_DEVICE = 68;
    static constexpr std::uint32_t NO_RECORD = 0xFFFFFFFFu;
    // The identifier of the source table this build expects: 32 lower-case hexadecimal
    // characters (the MD5 of the committed table).
    static const char PGMIO_DEV_INFO_CSV_MD5[33];

    // With `generate` false the database file is read at once; with `generate` true nothing is
    // read and the manager waits for generate_device_database.  `print_mode` (0 to 4) prints
    // the records read: 1 all, 2 by family, 3 by device, 4 by part.
    explicit PGMIO_DEV_INFO_MANAGER(bool generate = false, unsigned long print_mode = 0);
    ~PGMIO_DEV_INFO_MANAGER();
    PGMIO_DEV_INFO_MANAGER(const PGMIO_DEV_INFO_MANAGER&) = delete;
    PGMIO_DEV_INFO_MANAGER& operator=(const PGMIO_DEV_INFO_MANAGER&) = delete;

    // The record of a family, device or part as a new object the caller deletes; null when the
    // table names none (or the manager has no records).
    PGMIO_DEVICE_INFO* get_db_by_family(DEV_FAMILY_ENUM family);
    PGMIO_DEVICE_INFO* get_db_by_device(DEV_DEVICE_ENUM device);
    PGMIO_DEVICE_INFO* get_db_by_part(int part);
    // The records themselves (TOTAL_DATABASE_DEVICE of them), or null.
    const PGMIO_DEVICE_INFO* get_device_database() const { return m_device_database; }

    // Generation: writes the database file `output` from the source table `source` and the
    // parts list "<installation folder>/h/pgm_parts.txt".  Bad input (a line with the wrong
    // number of fields, an unknown name, a number over 32 bits, a string over 255 bytes, a row
    // naming no identifier or several, other than 68 data rows, a short parts-list line) posts
    // EPGMIO_CRC_ERROR naming the file and line and writes nothing; a file that cannot be read
    // or written posts EPGMIO_FILE_IO_ERROR.  The file is written to a temporary beside it and
    // renamed into place.  Needs a manager constructed with `generate` true.
    bool generate_device_database(const FIO_PATH& source, const FIO_PATH& output);

protected:
    struct PGM_PART
    {
        std::uint32_t part;
        std::uint32_t device;
        std::string pcf;
    };

    // Reading.
    void initialize_device_database(const FIO_PATH& device_file);
    // Builds the records from a payload of `size` bytes; when not generating it also reads the
    // tables and prints.  False on a defect (nothing kept).
    bool parse_database(const unsigned char* data, std::size_t size, bool generating);
    static std::uint32_t get_table_size();
    // A new buffer of `expected` bytes, or null when the data does not inflate to exactly that.
    static unsigned char* decompress_data(const unsigned char* data, std::size_t size, std::size_t expected);
    PGMIO_DEVICE_INFO* copy_database() const;
    bool search_family(std::uint32_t family, bool allow_invalid);
    bool search_device(std::uint32_t device, bool allow_invalid);
    bool search_part(std::uint32_t part, bool allow_invalid);

    // Generation.
    unsigned long check_device_file(const FIO_PATH& source, unsigned long& count);
    bool parse_pgm_parts();
    bool print_table(std::vector<unsigned char>& buffer, std::size_t& index, const std::string& source);
    bool search_pcf_for_device(std::uint32_t device);
    bool search_pcf_for_part(std::uint32_t part);
    // The number rules of the source table; false for text that breaks them or a number
    // over 32 bits.
    static bool get_dword_from_string(const std::string& text, std::uint32_t& value);
    // Name-table text of a family, device or part value ("family", "device" or "part").
    static std::string convert_id_enum_to_string(const std::string& type_name, std::uint32_t id);
    // Prints one record on standard output.
    void print_database(std::uint32_t index, const std::string& label) const;

    std::uint32_t m_version;
    std::uint32_t m_device_count;
    std::uint32_t m_type_count;
    std::uint32_t m_index;
    std::uint32_t m_csv_memory_size;
    PGMIO_DEVICE_INFO* m_device_database;
    unsigned long m_print_mode;
    // Record index of each family, device and part value (NO_RECORD for none); empty in a
    // reading manager without records.
    std::vector<std::uint32_t> m_family_table;
    std::vector<std::uint32_t> m_device_table;
    std::vector<std::uint32_t> m_part_table;
    std::vector<PGM_PART> m_pgm_parts;
    // The source table's data rows, parsed by the first pass.
    std::vector<PGMIO_DEVICE_INFO> m_source_rows;

private:
    // The first of the TOTAL_DATABASE_DEVICE records whose identifier `id` equals `value`:
    // m_index takes its index.  Needs the records.
    bool search_record(std::uint32_t PGMIO_DEVICE_INFO::*id, std::uint32_t value);
    // The record whose constant-set name (any case) is the one the parts list gives to the
    // first entry whose `key` equals `value`: m_index takes its index.
    bool search_pcf_by_parts_list(std::uint32_t PGM_PART::*key, std::uint32_t value);
    void clear_database();
    void print_records() const;
};
