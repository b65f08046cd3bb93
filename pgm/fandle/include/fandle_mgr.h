// Flash device managers of the programmer (hard-processor-system SPI and NAND flash,
// serial-flash-loader flash) and the programming type-name checks.
#pragma once

#include "fandle_export.h"
#include "fandle_flash_ini.h"
#include "pgm_enum_type.h"

#include <cstdint>
#include <string>
#include <vector>

// ---------------------------------------------------------------------------
// Programming type-name checks
// ---------------------------------------------------------------------------
class FANDLE_MGR
{
public:
    // Whether value names an entry of the kind (0 never does); the entry's text goes to
    // *name when name is given.
    FANDLE_EXPORT static bool pgm_check_type_enum_supported(PGM_ENUM_TYPE pgm_enum_type, std::uint32_t value,
                                                             std::string* name);
    // Whether the upper-cased name stands in the kind's table; its index goes to *value
    // when value is given. The empty name is found at index 0.
    FANDLE_EXPORT static bool pgm_check_type_name_supported(PGM_ENUM_TYPE pgm_enum_type, std::string name,
                                                            std::uint32_t* value);

    // The class has no data members and its other methods are static, so an assignment carries no
    // state from one object to the other.
    FANDLE_EXPORT FANDLE_MGR& operator=(const FANDLE_MGR& other);
};

// ---------------------------------------------------------------------------
// Hard processor system
// ---------------------------------------------------------------------------
constexpr std::uint32_t FANDLE_HPS_WORD_COUNT = 334;

// Word 0 is the JTAG IDCODE; the other words are device data for the programmer.
struct FANDLE_HPS_STRUCTURE
{
    // A row is 334 * 4 = 1336 bytes. With no constructor the struct is an aggregate, so rows of
    // plain numbers can be constant data that is ready before any start-up code runs.
    std::uint32_t words[FANDLE_HPS_WORD_COUNT];
};

// Must change together with the rows: more rows than this do not compile, while fewer compile and
// leave the rest as rows of zeros, IDCODE included.
constexpr std::uint32_t FANDLE_HPS_TABLE_SIZE = 2;
FANDLE_EXPORT extern const FANDLE_HPS_STRUCTURE FANDLE_HPS_TABLE[FANDLE_HPS_TABLE_SIZE];

FANDLE_EXPORT extern const char FANDLE_HPS_TAG[];
FANDLE_EXPORT extern const char FANDLE_HPS_SPI_TAG[];
FANDLE_EXPORT extern const char FANDLE_HPS_NAND_TAG[];
FANDLE_EXPORT extern const char FANDLE_SFL_FLASH_TAG[];

// Keeps the choice of one built-in row, so its calls have an order: set_current_hps first, then
// get_current_hps, which gives null while nothing is selected. A failed selection also drops an
// earlier one.
class FANDLE_EXPORT FANDLE_HPS_MGR
{
public:
    static FANDLE_HPS_MGR* get_mgr();
    static void delete_mgr();

    // Selects the built-in row with this IDCODE; false (nothing selected) when none has it.
    bool set_current_hps(std::uint32_t idcode);
    // The selected row, or null.
    const FANDLE_HPS_STRUCTURE* get_current_hps() const;

    FANDLE_HPS_MGR();
    ~FANDLE_HPS_MGR();

    static FANDLE_HPS_MGR* m_mgr;

private:
    FANDLE_HPS_MGR(const FANDLE_HPS_MGR& other);
    FANDLE_HPS_MGR& operator=(const FANDLE_HPS_MGR& other);

    // Signed, whereas FANDLE_HPS_TABLE_SIZE is unsigned: in a direct comparison -1 is first
    // converted to 4294967295 and so does not count as below 2.
    std::int32_t m_current;
};

// ---------------------------------------------------------------------------
// HPS NAND flash devices (section FANDLE_FLASH_INI_HPS_NAND)
// ---------------------------------------------------------------------------
constexpr std::uint32_t FANDLE_HPS_NAND_PARAM_COUNT = 3;

// One NAND device: three values and one param_ptr entry for each. The pointer array and
// FANDLE_HPS_NAND_PARAM_TYPE have the shape that FANDLE_FLASH_INI::assign_flash_ini_data takes as
// targets and types; encoded as two DWORDs and a QWORD, the values take 4 + 4 + 8 = 16 bytes.
struct FANDLE_EXPORT FANDLE_HPS_NAND_STRUCTURE
{
    std::uint32_t manufacturer_id;
    std::uint32_t device_id;
    std::uint64_t flash_byte_size;
    // A void pointer carries no type, so what entry i points to must fit entry i of the type
    // array, a uint32_t for a DWORD or a uint64_t for a QWORD. The address of a field belongs to
    // one object: copying this array as it stands would aim the copy at the other record's fields.
    void* param_ptr[FANDLE_HPS_NAND_PARAM_COUNT];

    FANDLE_HPS_NAND_STRUCTURE();
    FANDLE_HPS_NAND_STRUCTURE(std::uint32_t manufacturer_id, std::uint32_t device_id, std::uint64_t flash_byte_size);
    FANDLE_HPS_NAND_STRUCTURE(const FANDLE_HPS_NAND_STRUCTURE& other);
    FANDLE_HPS_NAND_STRUCTURE& operator=(const FANDLE_HPS_NAND_STRUCTURE& other);

private:
    void set_param_ptr();
};

// Name, type and prompt are parallel arrays over one parameter number. Encoded values carry
// neither name nor type, so a parameter that is added or moved changes the count, the three arrays
// and the record together, and rows already stored in the old order no longer decode correctly.
FANDLE_EXPORT extern const char* const FANDLE_HPS_NAND_PARAM_NAME[FANDLE_HPS_NAND_PARAM_COUNT];
FANDLE_EXPORT extern const FANDLE_PARAM_TYPE FANDLE_HPS_NAND_PARAM_TYPE[FANDLE_HPS_NAND_PARAM_COUNT];
FANDLE_EXPORT extern const char* const FANDLE_HPS_NAND_PARAM_PROMPT[FANDLE_HPS_NAND_PARAM_COUNT];

constexpr std::uint32_t FANDLE_HPS_NAND_TABLE_SIZE = 10;
// The record's constructors are not constexpr, so these rows may be built at start-up. Static
// initialisers in other source files must not rely on them, because the order between source files
// is not fixed.
FANDLE_EXPORT extern const FANDLE_HPS_NAND_STRUCTURE FANDLE_HPS_NAND_TABLE[FANDLE_HPS_NAND_TABLE_SIZE];

// Joins user and built-in devices in one list with the user rows first, so a search that stops at
// the first match prefers the user's definition.
class FANDLE_EXPORT FANDLE_HPS_NAND_MGR
{
public:
    static FANDLE_HPS_NAND_MGR* get_mgr();
    static void delete_mgr();

    // Every device: the user rows of pgm_flash.ini, then the built-in rows.
    const std::vector<FANDLE_HPS_NAND_STRUCTURE*>& get_list() const;
    // The user rows only (the same records as the head of get_list()).
    const std::vector<FANDLE_HPS_NAND_STRUCTURE*>& get_user_list() const;

    FANDLE_HPS_NAND_MGR();
    ~FANDLE_HPS_NAND_MGR();

    static FANDLE_HPS_NAND_MGR* m_mgr;

private:
    FANDLE_HPS_NAND_MGR(const FANDLE_HPS_NAND_MGR& other);
    FANDLE_HPS_NAND_MGR& operator=(const FANDLE_HPS_NAND_MGR& other);
    void initialize_ini_file();

    // Holding pointers keeps each record at its address while the vector grows, which matters for
    // addresses kept in param_ptr. The built-in table is const and these pointers are not, so a
    // built-in row can enter only as a copy or with const cast away.
    std::vector<FANDLE_HPS_NAND_STRUCTURE*> m_list;
    // Shares its records with m_list, so deleting through both lists would free a user record
    // twice.
    std::vector<FANDLE_HPS_NAND_STRUCTURE*> m_user_list;
};

// ---------------------------------------------------------------------------
// HPS SPI flash devices (section FANDLE_FLASH_INI_HPS_SPI)
// ---------------------------------------------------------------------------
constexpr std::uint32_t FANDLE_HPS_SPI_PARAM_COUNT = 19;

// One SPI device in 19 values. Two of them are strings, encoded as their bytes and a 0 byte ("AB"
// takes 3), so rows differ in length and a buffer has to be sized with
// calculate_flash_ini_data_size before fillup_flash_ini_data writes to it.
struct FANDLE_EXPORT FANDLE_HPS_SPI_STRUCTURE
{
    std::uint32_t siid;
    // A mask of 0 leaves no bit to compare, so the row would fit any device; write_flash_ini_data
    // refuses a section with a user row that matches every device.
    std::uint32_t mask;
    std::uint32_t ext_siid;
    std::uint32_t ext_mask;
    std::string manufacturer;
    std::string name;
    std::uint64_t flash_bit_size;
    std::uint32_t sector_byte_size;
    std::uint32_t page_byte_size;
    std::uint32_t bulk_erase_time;
    std::uint32_t bulk_erase_interval_wait_time;
    std::uint32_t sector_erase_time;
    std::uint32_t page_program_time;
    std::uint32_t program_time;
    std::uint32_t die_size;
    bool speed_mode;
    std::uint32_t byte4_se_opcode;
    std::uint32_t byte4_pp_opcode;
    std::uint32_t byte4_read_opcode;
    void* param_ptr[FANDLE_HPS_SPI_PARAM_COUNT];

    FANDLE_HPS_SPI_STRUCTURE();
    // Arguments follow the field order. Eight uint32_t values stand side by side from
    // sector_byte_size to die_size, so two that are swapped still compile.
    FANDLE_HPS_SPI_STRUCTURE(std::uint32_t siid, std::uint32_t mask, std::uint32_t ext_siid, std::uint32_t ext_mask,
                             std::string manufacturer, std::string name, std::uint64_t flash_bit_size,
                             std::uint32_t sector_byte_size, std::uint32_t page_byte_size,
                             std::uint32_t bulk_erase_time, std::uint32_t bulk_erase_interval_wait_time,
                             std::uint32_t sector_erase_time, std::uint32_t page_program_time,
                             std::uint32_t program_time, std::uint32_t die_size, bool speed_mode,
                             std::uint32_t byte4_se_opcode, std::uint32_t byte4_pp_opcode,
                             std::uint32_t byte4_read_opcode);
    FANDLE_HPS_SPI_STRUCTURE(const FANDLE_HPS_SPI_STRUCTURE& other);
    FANDLE_HPS_SPI_STRUCTURE& operator=(const FANDLE_HPS_SPI_STRUCTURE& other);

private:
    void set_param_ptr();
};

FANDLE_EXPORT extern const char* const FANDLE_HPS_SPI_PARAM_NAME[FANDLE_HPS_SPI_PARAM_COUNT];
FANDLE_EXPORT extern const FANDLE_PARAM_TYPE FANDLE_HPS_SPI_PARAM_TYPE[FANDLE_HPS_SPI_PARAM_COUNT];
FANDLE_EXPORT extern const char* const FANDLE_HPS_SPI_PARAM_PROMPT[FANDLE_HPS_SPI_PARAM_COUNT];

constexpr std::uint32_t FANDLE_HPS_SPI_TABLE_SIZE = 27;
FANDLE_EXPORT extern const FANDLE_HPS_SPI_STRUCTURE FANDLE_HPS_SPI_TABLE[FANDLE_HPS_SPI_TABLE_SIZE];
FANDLE_EXPORT extern const FANDLE_HPS_SPI_STRUCTURE FANDLE_HPS_SPI_EMPTY;

class FANDLE_EXPORT FANDLE_HPS_SPI_MGR
{
public:
    static FANDLE_HPS_SPI_MGR* get_mgr();
    static void delete_mgr();

    const std::vector<FANDLE_HPS_SPI_STRUCTURE*>& get_list() const;
    const std::vector<FANDLE_HPS_SPI_STRUCTURE*>& get_user_list() const;

    FANDLE_HPS_SPI_MGR();
    ~FANDLE_HPS_SPI_MGR();

    static FANDLE_HPS_SPI_MGR* m_mgr;

private:
    FANDLE_HPS_SPI_MGR(const FANDLE_HPS_SPI_MGR& other);
    FANDLE_HPS_SPI_MGR& operator=(const FANDLE_HPS_SPI_MGR& other);
    void initialize_ini_file();

    std::vector<FANDLE_HPS_SPI_STRUCTURE*> m_list;
    std::vector<FANDLE_HPS_SPI_STRUCTURE*> m_user_list;
};

// ---------------------------------------------------------------------------
// Serial-flash-loader flash devices (section FANDLE_FLASH_INI_SFL_FLASH)
// ---------------------------------------------------------------------------
constexpr std::uint32_t FANDLE_SFL_FLASH_PARAM_COUNT = 26;

// One serial flash device in 26 values. Strings, flags, bytes and 32-bit numbers are mixed, so the
// type array has to agree with the fields one by one: decoding a one-byte flag as a DWORD would
// write four bytes and spill into its neighbours.
struct FANDLE_EXPORT FANDLE_SFL_FLASH_STRUCTURE
{
    std::string manufacturer_name;
    std::string device_name;
    std::string unique_device_name;
    bool silicon_id;
    std::uint32_t id;
    std::uint32_t id_mask;
    bool default_dev;
    std::string ini;
    bool micron_flow;
    bool spansion_flow;
    bool startup_protected;
    bool aai_mode;
    bool flag_status;
    std::uint8_t die_count;
    std::uint32_t device_bit_size;
    std::uint32_t device_sector_byte;
    bool half_size;
    // 128 Mbit is 134217728 bits or 16 MB, as far as a three-byte address reaches, so a device of
    // exactly that size gives false and one of 256 Mbit gives true. This is an ordinary field:
    // assigning device_bit_size directly does not update it.
    bool byte4_addressing;  // always derived: device_bit_size above 128 Mbit
    std::uint32_t bulk_erase_time;
    std::uint32_t sec_erase_time;
    std::uint32_t program_utime;
    std::uint8_t protection_mask;
    std::uint8_t protection_value;
    std::uint8_t unprotect_value;
    std::uint8_t protection_division;
    std::uint8_t bottom_value;
    void* param_ptr[FANDLE_SFL_FLASH_PARAM_COUNT];

    FANDLE_SFL_FLASH_STRUCTURE();
    // byte4_addressing is ignored: it is derived from device_bit_size.
    FANDLE_SFL_FLASH_STRUCTURE(std::string manufacturer_name, std::string device_name, std::string unique_device_name,
                               bool silicon_id, std::uint32_t id, std::uint32_t id_mask, bool default_dev,
                               std::string ini, bool micron_flow, bool spansion_flow, bool startup_protected,
                               bool aai_mode, bool flag_status, std::uint8_t die_count,
                               std::uint32_t device_bit_size, std::uint32_t device_sector_byte, bool half_size,
                               bool byte4_addressing, std::uint32_t bulk_erase_time, std::uint32_t sec_erase_time,
                               std::uint32_t program_utime, std::uint8_t protection_mask,
                               std::uint8_t protection_value, std::uint8_t unprotect_value,
                               std::uint8_t protection_division, std::uint8_t bottom_value);
    FANDLE_SFL_FLASH_STRUCTURE(const FANDLE_SFL_FLASH_STRUCTURE& other);
    FANDLE_SFL_FLASH_STRUCTURE& operator=(const FANDLE_SFL_FLASH_STRUCTURE& other);

private:
    void set_param_ptr();
};

FANDLE_EXPORT extern const char* const FANDLE_SFL_FLASH_PARAM_NAME[FANDLE_SFL_FLASH_PARAM_COUNT];
FANDLE_EXPORT extern const FANDLE_PARAM_TYPE FANDLE_SFL_FLASH_PARAM_TYPE[FANDLE_SFL_FLASH_PARAM_COUNT];
FANDLE_EXPORT extern const char* const FANDLE_SFL_FLASH_PARAM_PROMPT[FANDLE_SFL_FLASH_PARAM_COUNT];

constexpr std::uint32_t FANDLE_SFL_FLASH_TABLE_SIZE = 51;
FANDLE_EXPORT extern const FANDLE_SFL_FLASH_STRUCTURE FANDLE_SFL_FLASH_TABLE[FANDLE_SFL_FLASH_TABLE_SIZE];
FANDLE_EXPORT extern const FANDLE_SFL_FLASH_STRUCTURE FANDLE_SFL_FLASH_EMPTY;

// Gated built-in rows can be left out of the list, so a position in it, even after subtracting the
// user rows, is no index into FANDLE_SFL_FLASH_TABLE.
class FANDLE_EXPORT FANDLE_SFL_FLASH_MGR
{
public:
    static FANDLE_SFL_FLASH_MGR* get_mgr();
    static void delete_mgr();

    // The user rows of pgm_flash.ini, then the built-in rows that are not gated or whose
    // "PGM_ALLOW_<ini>" switch is on.
    const std::vector<FANDLE_SFL_FLASH_STRUCTURE*>& get_list() const;
    const std::vector<FANDLE_SFL_FLASH_STRUCTURE*>& get_user_list() const;

    FANDLE_SFL_FLASH_MGR();
    ~FANDLE_SFL_FLASH_MGR();

    static FANDLE_SFL_FLASH_MGR* m_mgr;

private:
    FANDLE_SFL_FLASH_MGR(const FANDLE_SFL_FLASH_MGR& other);
    FANDLE_SFL_FLASH_MGR& operator=(const FANDLE_SFL_FLASH_MGR& other);
    void initialize_ini_file();

    std::vector<FANDLE_SFL_FLASH_STRUCTURE*> m_list;
    std::vector<FANDLE_SFL_FLASH_STRUCTURE*> m_user_list;
};
