// The serial-flash database: the serial flash memories that the serial flash loader drives, how
// each is recognised from the identification bytes it returns, and its programming parameters.
// It ships as "<device database>/programmer/pgm_flash.pcf", written by generate_flash_database
// from a CSV table; one user-defined flash ("3rd party") may be added through the INI switch
// "PGM_EXT_SPI_FLASH_ENTRY" and becomes record 0, ahead of the file's records.
//
// A runtime manager (offline false) loads the database when it is constructed.  The file is
// outside input: a missing or unreadable file posts EPGMIO_PARTIAL_MISSING_FILE, any defect of
// its contents posts EPGMIO_INVALID_FILE (path, "serial flash database"); either way the
// manager holds no record, flash_id_database_mapping answers false and nothing stops the
// program.  An offline manager loads nothing and serves the generator and gen_flash_ini.
//
// Per-device getters need a device that was mapped (by flash_id_database_mapping answering true
// or set_flash_mapping_index): asking for an unmapped device or a device outside the chain is a
// fatal internal error, as is a chain of 0 devices for a runtime manager.
//
// File layout (numbers little-endian): "PGMIO_FM", the 32 characters of
// PGMIO_FLASH_INFO_CSV_MD5, u32 payload size S, the payload as one zlib stream, two zero bytes.
// Payload: u32 version 1, u32 record count, u32 column count 31, the records (31 typed values
// in column order, then "END1"), "END2".  A typed value is its type byte (2 string: length
// 1-255 and the bytes; 3 bool: 0 or 1; 4 byte; 5 u16; 6 u32) and the value.
//
// One thread at a time per manager.
#pragma once

#include "pgmio_dev_info_manager.h"  // PGMIO_MANAGER_TYPE
#include "vessick_export.h"

#include <cstdint>
#include <string>

class FIO_PATH;

// One flash; the fields in column order.  A cleared record has empty strings and every other
// field 0.
struct VESSICK_EXPORT PGMIO_SFL_FLASH_INFO
{
    std::string manufacturer_name;
    std::string device_name;  // compared without regard to case
    bool silicon_id = false;  // recognised by its one-byte silicon identifier
    std::uint8_t memory_id = 0;
    std::uint8_t memory_id_index = 0;  // 0-2
    std::uint8_t memory_type = 0;
    std::uint8_t memory_type_index = 0;  // 0-2, 0xFF: not compared
    std::uint8_t mfc_id = 0;
    std::uint8_t mfc_id_index = 0;  // 0-2
    std::uint8_t dovrel_id = 0;
    bool default_dev = false;  // the default record among those of its device name
    std::string ini;           // "NONE", or the switch "PGM_ALLOW_<ini>" enables the record
    bool extended_mode = false;
    bool micron_flow = false;
    bool spansion_flow = false;
    bool startup_protected = false;
    bool aai_mode = false;
    bool flag_status = false;
    std::uint8_t die_count = 0;
    std::uint32_t device_bit_size = 0;
    std::uint32_t device_sector_byte = 0;
    bool half_size = false;
    bool byte4_addressing = false;
    std::uint32_t bulk_erase_time = 0;   // seconds
    std::uint32_t sec_erase_time = 0;    // seconds
    std::uint32_t program_utime = 0;     // microseconds
    std::uint8_t protection_mask = 0;
    std::uint8_t protection_value = 0;
    std::uint8_t unprotect_value = 0;
    std::uint8_t protection_division = 0;  // 0xFF: none
    std::uint8_t bottom_value = 0;
};

class VESSICK_EXPORT PGMIO_FLASH_MANAGER
{
public:
    static constexpr unsigned TOTAL_DATABASE_MEMBER = 31;
    static constexpr std::uint32_t INVALID_DWORD = 0xFFFFFFFFu;
    // Identifier of the table format shared by the generator and the reader.
    static const std::string PGMIO_FLASH_INFO_CSV_MD5;
    // The 31 column keys, in column order.
    static const char* const m_name_list[TOTAL_DATABASE_MEMBER];

    // The first flag is not used.  `device_count` devices of the chain start unmapped.
    PGMIO_FLASH_MANAGER(bool, unsigned long device_count, bool offline, bool debug);
    ~PGMIO_FLASH_MANAGER();
    PGMIO_FLASH_MANAGER(const PGMIO_FLASH_MANAGER& other);
    PGMIO_FLASH_MANAGER& operator=(const PGMIO_FLASH_MANAGER& other);

    unsigned long get_flash_count() const { return m_flash_count; }
    // The records (get_flash_count of them), owned by the manager; null when there are none.
    const PGMIO_SFL_FLASH_INFO* get_flash_database() const { return m_flash_database; }
    // The first record of that device name (any case) marked default, or null.
    const PGMIO_SFL_FLASH_INFO* get_default_flash(std::string name) const;

    // Maps chain device `device` to the first record that matches the three identification
    // bytes `id`; false (device unmapped) when none matches or the database is empty.
    bool flash_id_database_mapping(bool use_silicon_id, unsigned long device, const unsigned char* id);
    // INVALID_DWORD for an unmapped device when `allow_invalid` (fatal otherwise).
    unsigned long get_flash_mapping_index(unsigned long device, bool allow_invalid) const;
    void set_flash_mapping_index(unsigned long device, unsigned long index);

    std::string sfl_get_manufacturer_name(unsigned long device) const;
    std::string sfl_get_device_name(unsigned long device) const;
    bool sfl_get_silicon_id(unsigned long device) const;
    std::uint8_t sfl_get_memory_id(unsigned long device) const;
    std::uint8_t sfl_get_memory_id_index(unsigned long device) const;
    std::uint8_t sfl_get_memory_type(unsigned long device) const;
    std::uint8_t sfl_get_memory_type_index(unsigned long device) const;
    std::uint8_t sfl_get_mfc_id(unsigned long device) const;
    std::uint8_t sfl_get_mfc_id_index(unsigned long device) const;
    std::uint8_t sfl_get_dovrel_id(unsigned long device) const;
    bool sfl_get_default_dev(unsigned long device) const;
    std::string sfl_get_ini(unsigned long device) const;
    bool sfl_get_extended_mode(unsigned long device) const;
    bool sfl_get_micron_flow(unsigned long device) const;
    bool sfl_get_spansion_flow(unsigned long device) const;
    bool sfl_get_startup_protected(unsigned long device) const;
    bool sfl_get_aai_mode(unsigned long device) const;
    bool sfl_get_flag_status(unsigned long device) const;
    std::uint8_t sfl_get_die_count(unsigned long device) const;
    std::uint32_t sfl_get_device_bit_size(unsigned long device) const;
    std::uint32_t sfl_get_device_sector_byte(unsigned long device) const;
    bool sfl_get_half_size(unsigned long device) const;
    bool sfl_get_byte4_addressing(unsigned long device) const;
    std::uint32_t sfl_get_bulk_erase_time(unsigned long device) const;
    std::uint32_t sfl_get_sec_erase_time(unsigned long device) const;
    std::uint32_t sfl_get_program_utime(unsigned long device) const;
    std::uint8_t sfl_get_protection_mask(unsigned long device) const;
    std::uint8_t sfl_get_protection_value(unsigned long device) const;
    std::uint8_t sfl_get_unprotect_value(unsigned long device) const;
    std::uint8_t sfl_get_protection_division(unsigned long device) const;
    std::uint8_t sfl_get_bottom_value(unsigned long device) const;
    // The largest program_utime over the mapped devices; fatal when none is mapped.
    std::uint32_t sfl_get_chain_longest_program_utime() const;

    // Writes the database `output` from the CSV table `csv`.  A table that breaks the grammar
    // (keyword, key or token count, a bool other than "TRUE"/"FALSE", an empty, non-numeric or
    // over-32-bit number, a misplaced "0x" or "<<", a string over 255 bytes, no data line)
    // posts EPGMIO_INVALID_FILE naming the line and column and writes nothing; an unreadable
    // table or a failed write posts EPGMIO_FILE_IO_ERROR.  The file is written whole (temporary
    // beside it, renamed into place).
    bool generate_flash_database(const FIO_PATH& csv, const FIO_PATH& output);
    // Console dialogue on standard input and output that prints an encoded external flash line.
    void gen_flash_ini();

protected:
    // Loading.
    void initialize_flash_database(const FIO_PATH& flash_file);
    // False on a defect of the payload (the database is then left empty by the caller).
    bool parse_database(const unsigned char* data, std::size_t size);
    static unsigned char* decompress_data(const unsigned char* data, unsigned long compressed_size,
                                          unsigned long original_size);
    bool confirm_default_value(unsigned long first);
    bool enable_device(unsigned long record) const;
    static void null_info_database(PGMIO_SFL_FLASH_INFO* info);
    void print_database(unsigned long record) const;
    static unsigned short calculate_crc16(const unsigned char*, unsigned long) { return 0; }

    // Generation.
    bool check_flash_file(const FIO_PATH& csv, unsigned long& device_count, unsigned long& size,
                          std::string& image) const;
    static unsigned char* compress_data(const unsigned char* data, unsigned long offset, unsigned long count,
                                        unsigned long& new_count);

    // External flash entries.
    bool prompt_flash_info(std::string& entry);
    void parse_ext_flash_info();
    bool assign_ini(const std::string* fields);
    static bool get_string_from_ini(const std::string& text, std::string* field, unsigned long long& position);
    static std::string encode_ini(const std::string& line);
    static std::string decode_ini(const std::string& value);
    void copy_ini_database();
    void print_ini_database() const;
    static std::string to_string(unsigned long value, bool byte_minus_one);
    static unsigned long get_number_from_string(const std::string& text, unsigned long max, bool& valid);
    static bool get_boolean_from_string(const std::string& text, bool& valid);
    static bool is_power_of_two(unsigned long value);
    // The soundness test that an external flash entry must pass to be loaded.
    static bool is_sound_ini_entry(const PGMIO_SFL_FLASH_INFO& info);

public:
    // Number forms of the CSV table and the dialogue: "-1" (all bits set), "0x" and 1-8
    // hexadecimal digits, "<a><<<b>" (a shifted left by b modulo 32), or a decimal number.
    // A token that breaks these forms or exceeds 32 bits gives 0 and sets *valid false (when
    // given); a good hexadecimal token sets it true; other good tokens leave it as it is.
    static std::uint32_t get_dword_from_string(const std::string& token, bool* valid);
    // Name of the external flash switch; "_DEBUG" appended names its trace switch.
    static const char* get_ext_flash_switch_name() { return "PGM_EXT_SPI_FLASH_ENTRY"; }

protected:
    bool m_debug;
    std::uint32_t m_version;
    std::uint32_t m_device_count;
    std::uint32_t m_flash_count;
    std::uint32_t m_ini_count;
    std::uint32_t m_type_count;
    std::uint32_t* m_device_to_flash_map;
    PGMIO_SFL_FLASH_INFO* m_flash_database;
    PGMIO_SFL_FLASH_INFO m_ini_database;

private:
    const PGMIO_SFL_FLASH_INFO& mapped_record(unsigned long device) const;
    void clear_database();
};
