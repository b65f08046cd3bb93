/*
 * Holds the programmer's flash device records and hands them out through three managers, each
 * created by its first get_mgr call. A manager's constructor reads the user rows of its section,
 * then appends copies of the built-in table, so user rows come first in the full list. Each record
 * keeps an array of addresses of its own fields, which lets one generic decoder fill any record
 * type; copying must therefore leave that array pointing into the copy. The managers own their
 * records, and delete_mgr ends the life of pointers taken from the lists. Separate code checks
 * user rows before use, looks up programming type names and remembers the currently selected HPS.
 */
#include "fandle_mgr.h"

#include "fandle_internal_error.h"
#include "fandle_user_rows.h"

#include "cfg.h"
#include "mem.h"
#include "msg.h"
#include "stl.h"

#include <cstring>
#include <memory>

static const MEM_INITIALIZER s_fandle_mgr_mem_initializer(FANDLE_MODULE_TAG);

// Indexed directly by PGM_ENUM_TYPE, so the rows must stand in the order of the enumerator values.
// An enumerator added without a row here would get a zero count, and both name checks would then
// return false for it.
const PGM_ENUM_TYPE_NAME_ENTRY PGM_ENUM_TYPE_NAME_TABLE[PGM_ENUM_TYPE_MAX] = {
    {PGM_REGION_KIND_NAME_COUNT, PGM_REGION_KIND_NAMES},
    {PGM_FLASH_SECTOR_NAME_COUNT, PGM_FLASH_SECTOR_NAMES},
    {PGM_SECURITY_OPTION_NAME_COUNT, PGM_SECURITY_OPTION_NAMES},
};

// Null means not created yet; get_mgr fills these pointers and delete_mgr sets them back to null.
FANDLE_HPS_MGR* FANDLE_HPS_MGR::m_mgr = nullptr;
FANDLE_HPS_NAND_MGR* FANDLE_HPS_NAND_MGR::m_mgr = nullptr;
FANDLE_HPS_SPI_MGR* FANDLE_HPS_SPI_MGR::m_mgr = nullptr;
FANDLE_SFL_FLASH_MGR* FANDLE_SFL_FLASH_MGR::m_mgr = nullptr;

// ---------------------------------------------------------------------------
// Programming type-name checks
// ---------------------------------------------------------------------------

FANDLE_MGR& FANDLE_MGR::operator=(const FANDLE_MGR&)
{
    // Copies nothing: the target keeps its own state.
    return *this;
}

// Accepts values from 1 to count - 1. With a count of 5, values 1 to 4 pass, while 0 and 5 return
// false. On false, name is left untouched; a caller that only wants the yes or no passes null.
bool FANDLE_MGR::pgm_check_type_enum_supported(PGM_ENUM_TYPE pgm_enum_type, std::uint32_t value, std::string* name)
{
    // Tested before the table is indexed, because the enum value is the index.
    if (!(pgm_enum_type < PGM_ENUM_TYPE_MAX))
        FANDLE_INTERNAL_ERROR("pgm_enum_type < PGM_ENUM_TYPE_MAX");
    const PGM_ENUM_TYPE_NAME_ENTRY& entry = PGM_ENUM_TYPE_NAME_TABLE[pgm_enum_type];
    if (value == 0 || value >= entry.count)
        return false;
    if (name != nullptr)
        *name = entry.names[value];
    return true;
}

// Finds the index of a name by linear search; the first match wins and is written to value, which
// stays untouched when nothing matches. The search begins at index 0, so a match on the first name
// returns true with value 0.
bool FANDLE_MGR::pgm_check_type_name_supported(PGM_ENUM_TYPE pgm_enum_type, std::string name, std::uint32_t* value)
{
    if (!(pgm_enum_type < PGM_ENUM_TYPE_MAX))
        FANDLE_INTERNAL_ERROR("pgm_enum_type < PGM_ENUM_TYPE_MAX");
    // Changes only the by-value parameter, not the caller's string. The table side is compared as
    // it stands, so names in the table have to be upper case to be found.
    stl_toupper(name);
    const PGM_ENUM_TYPE_NAME_ENTRY& entry = PGM_ENUM_TYPE_NAME_TABLE[pgm_enum_type];
    for (std::uint32_t i = 0; i < entry.count; ++i)
    {
        if (name == entry.names[i])
        {
            if (value != nullptr)
                *value = i;
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------
// Flash records
// ---------------------------------------------------------------------------

FANDLE_HPS_NAND_STRUCTURE::FANDLE_HPS_NAND_STRUCTURE() : manufacturer_id(0), device_id(0), flash_byte_size(0)
{
    // Needed in each constructor: the decoder writes through param_ptr, so a record must never
    // exist with the array unset.
    set_param_ptr();
}

FANDLE_HPS_NAND_STRUCTURE::FANDLE_HPS_NAND_STRUCTURE(std::uint32_t manufacturer_id_, std::uint32_t device_id_,
                                                     std::uint64_t flash_byte_size_)
    : manufacturer_id(manufacturer_id_), device_id(device_id_), flash_byte_size(flash_byte_size_)
{
    set_param_ptr();
}

// param_ptr is rebuilt instead of copied. Copied addresses would point into the other record, and
// a later decode would overwrite that one or write to freed memory.
FANDLE_HPS_NAND_STRUCTURE::FANDLE_HPS_NAND_STRUCTURE(const FANDLE_HPS_NAND_STRUCTURE& other)
    : manufacturer_id(other.manufacturer_id), device_id(other.device_id), flash_byte_size(other.flash_byte_size)
{
    set_param_ptr();
}

// param_ptr is left out on purpose: the target's array already points at its own fields. A new
// field has to be added here by hand.
FANDLE_HPS_NAND_STRUCTURE& FANDLE_HPS_NAND_STRUCTURE::operator=(const FANDLE_HPS_NAND_STRUCTURE& other)
{
    manufacturer_id = other.manufacturer_id;
    device_id = other.device_id;
    flash_byte_size = other.flash_byte_size;
    return *this;
}

// The order is the column order of a user row. It is passed to the decoder together with
// FANDLE_HPS_NAND_PARAM_TYPE, so position and width must agree with that table: entries 0 and 1
// are 32-bit fields, entry 2 is a 64-bit one.
void FANDLE_HPS_NAND_STRUCTURE::set_param_ptr()
{
    param_ptr[0] = &manufacturer_id;
    param_ptr[1] = &device_id;
    param_ptr[2] = &flash_byte_size;
}

// Delegates to the full constructor, so zeroed fields and a valid param_ptr come from one place.
FANDLE_HPS_SPI_STRUCTURE::FANDLE_HPS_SPI_STRUCTURE()
    : FANDLE_HPS_SPI_STRUCTURE(0, 0, 0, 0, std::string(), std::string(), 0, 0, 0, 0, 0, 0, 0, 0, 0, false, 0, 0, 0)
{
}

// Arguments come in the same order as the entries of set_param_ptr. Many neighbours share the type
// std::uint32_t, so two swapped arguments still compile.
FANDLE_HPS_SPI_STRUCTURE::FANDLE_HPS_SPI_STRUCTURE(
    std::uint32_t siid_, std::uint32_t mask_, std::uint32_t ext_siid_, std::uint32_t ext_mask_, std::string manufacturer_,
    std::string name_, std::uint64_t flash_bit_size_, std::uint32_t sector_byte_size_, std::uint32_t page_byte_size_,
    std::uint32_t bulk_erase_time_, std::uint32_t bulk_erase_interval_wait_time_, std::uint32_t sector_erase_time_,
    std::uint32_t page_program_time_, std::uint32_t program_time_, std::uint32_t die_size_, bool speed_mode_,
    std::uint32_t byte4_se_opcode_, std::uint32_t byte4_pp_opcode_, std::uint32_t byte4_read_opcode_)
    : siid(siid_),
      mask(mask_),
      ext_siid(ext_siid_),
      ext_mask(ext_mask_),
      manufacturer(std::move(manufacturer_)),
      name(std::move(name_)),
      flash_bit_size(flash_bit_size_),
      sector_byte_size(sector_byte_size_),
      page_byte_size(page_byte_size_),
      bulk_erase_time(bulk_erase_time_),
      bulk_erase_interval_wait_time(bulk_erase_interval_wait_time_),
      sector_erase_time(sector_erase_time_),
      page_program_time(page_program_time_),
      program_time(program_time_),
      die_size(die_size_),
      speed_mode(speed_mode_),
      byte4_se_opcode(byte4_se_opcode_),
      byte4_pp_opcode(byte4_pp_opcode_),
      byte4_read_opcode(byte4_read_opcode_)
{
    set_param_ptr();
}

// Going through the full constructor gives the copy a param_ptr into its own fields, not into
// those of other.
FANDLE_HPS_SPI_STRUCTURE::FANDLE_HPS_SPI_STRUCTURE(const FANDLE_HPS_SPI_STRUCTURE& other)
    : FANDLE_HPS_SPI_STRUCTURE(other.siid, other.mask, other.ext_siid, other.ext_mask, other.manufacturer, other.name,
                               other.flash_bit_size, other.sector_byte_size, other.page_byte_size,
                               other.bulk_erase_time, other.bulk_erase_interval_wait_time, other.sector_erase_time,
                               other.page_program_time, other.program_time, other.die_size, other.speed_mode,
                               other.byte4_se_opcode, other.byte4_pp_opcode, other.byte4_read_opcode)
{
}

// Assigns field by field because a default assignment would also copy param_ptr and leave it aimed
// at other. Each new field needs a line here as well as in the constructors and in set_param_ptr.
FANDLE_HPS_SPI_STRUCTURE& FANDLE_HPS_SPI_STRUCTURE::operator=(const FANDLE_HPS_SPI_STRUCTURE& other)
{
    siid = other.siid;
    mask = other.mask;
    ext_siid = other.ext_siid;
    ext_mask = other.ext_mask;
    manufacturer = other.manufacturer;
    name = other.name;
    flash_bit_size = other.flash_bit_size;
    sector_byte_size = other.sector_byte_size;
    page_byte_size = other.page_byte_size;
    bulk_erase_time = other.bulk_erase_time;
    bulk_erase_interval_wait_time = other.bulk_erase_interval_wait_time;
    sector_erase_time = other.sector_erase_time;
    page_program_time = other.page_program_time;
    program_time = other.program_time;
    die_size = other.die_size;
    speed_mode = other.speed_mode;
    byte4_se_opcode = other.byte4_se_opcode;
    byte4_pp_opcode = other.byte4_pp_opcode;
    byte4_read_opcode = other.byte4_read_opcode;
    return *this;
}

void FANDLE_HPS_SPI_STRUCTURE::set_param_ptr()
{
    // Entry i must match entry i of FANDLE_HPS_SPI_PARAM_TYPE. The fixed array size makes a
    // surplus entry a compile error, but a forgotten one only leaves a null pointer at the end.
    void* const fields[FANDLE_HPS_SPI_PARAM_COUNT] = {
        &siid,           &mask,
        &ext_siid,       &ext_mask,
        &manufacturer,   &name,
        &flash_bit_size, &sector_byte_size,
        &page_byte_size, &bulk_erase_time,
        &bulk_erase_interval_wait_time,
        &sector_erase_time,
        &page_program_time,
        &program_time,   &die_size,
        &speed_mode,     &byte4_se_opcode,
        &byte4_pp_opcode,
        &byte4_read_opcode,
    };
    // The byte count comes from the destination, so param_ptr must not hold more entries than the
    // local array.
    std::memcpy(param_ptr, fields, sizeof(param_ptr));
}

namespace
{
// The limit is 2^27 bits, which is 16 MiB, the most that a 3-byte address can reach. A part of
// exactly 0x8000000 bits still gives false; one of 0x10000000 bits gives true.
bool is_byte4_addressing(std::uint32_t device_bit_size)
{
    return device_bit_size > 0x8000000u;
}
}  // namespace

FANDLE_SFL_FLASH_STRUCTURE::FANDLE_SFL_FLASH_STRUCTURE()
    : FANDLE_SFL_FLASH_STRUCTURE(std::string(), std::string(), std::string(), false, 0, 0, false, std::string(),
                                 false, false, false, false, false, 0, 0, 0, false, false, 0, 0, 0, 0, 0, 0, 0, 0)
{
}

// The unnamed bool keeps its place so that the arguments line up with the row columns, but its
// value is ignored: byte4_addressing is worked out from device_bit_size instead. A table row
// therefore cannot contradict its own size.
FANDLE_SFL_FLASH_STRUCTURE::FANDLE_SFL_FLASH_STRUCTURE(
    std::string manufacturer_name_, std::string device_name_, std::string unique_device_name_, bool silicon_id_,
    std::uint32_t id_, std::uint32_t id_mask_, bool default_dev_, std::string ini_, bool micron_flow_,
    bool spansion_flow_, bool startup_protected_, bool aai_mode_, bool flag_status_, std::uint8_t die_count_,
    std::uint32_t device_bit_size_, std::uint32_t device_sector_byte_, bool half_size_, bool /*byte4_addressing*/,
    std::uint32_t bulk_erase_time_, std::uint32_t sec_erase_time_, std::uint32_t program_utime_,
    std::uint8_t protection_mask_, std::uint8_t protection_value_, std::uint8_t unprotect_value_,
    std::uint8_t protection_division_, std::uint8_t bottom_value_)
    : manufacturer_name(std::move(manufacturer_name_)),
      device_name(std::move(device_name_)),
      unique_device_name(std::move(unique_device_name_)),
      silicon_id(silicon_id_),
      id(id_),
      id_mask(id_mask_),
      default_dev(default_dev_),
      ini(std::move(ini_)),
      micron_flow(micron_flow_),
      spansion_flow(spansion_flow_),
      startup_protected(startup_protected_),
      aai_mode(aai_mode_),
      flag_status(flag_status_),
      die_count(die_count_),
      device_bit_size(device_bit_size_),
      device_sector_byte(device_sector_byte_),
      half_size(half_size_),
      byte4_addressing(is_byte4_addressing(device_bit_size_)),
      bulk_erase_time(bulk_erase_time_),
      sec_erase_time(sec_erase_time_),
      program_utime(program_utime_),
      protection_mask(protection_mask_),
      protection_value(protection_value_),
      unprotect_value(unprotect_value_),
      protection_division(protection_division_),
      bottom_value(bottom_value_)
{
    set_param_ptr();
}

// Delegation rebuilds param_ptr for the copy and also works out byte4_addressing again from the
// size, whatever flag the source held.
FANDLE_SFL_FLASH_STRUCTURE::FANDLE_SFL_FLASH_STRUCTURE(const FANDLE_SFL_FLASH_STRUCTURE& other)
    : FANDLE_SFL_FLASH_STRUCTURE(other.manufacturer_name, other.device_name, other.unique_device_name,
                                 other.silicon_id, other.id, other.id_mask, other.default_dev, other.ini,
                                 other.micron_flow, other.spansion_flow, other.startup_protected, other.aai_mode,
                                 other.flag_status, other.die_count, other.device_bit_size, other.device_sector_byte,
                                 other.half_size, other.byte4_addressing, other.bulk_erase_time, other.sec_erase_time,
                                 other.program_utime, other.protection_mask, other.protection_value,
                                 other.unprotect_value, other.protection_division, other.bottom_value)
{
}

// Leaves param_ptr alone, since it already points into this record. New fields must be added here
// too.
FANDLE_SFL_FLASH_STRUCTURE& FANDLE_SFL_FLASH_STRUCTURE::operator=(const FANDLE_SFL_FLASH_STRUCTURE& other)
{
    manufacturer_name = other.manufacturer_name;
    device_name = other.device_name;
    unique_device_name = other.unique_device_name;
    silicon_id = other.silicon_id;
    id = other.id;
    id_mask = other.id_mask;
    default_dev = other.default_dev;
    ini = other.ini;
    micron_flow = other.micron_flow;
    spansion_flow = other.spansion_flow;
    startup_protected = other.startup_protected;
    aai_mode = other.aai_mode;
    flag_status = other.flag_status;
    die_count = other.die_count;
    device_bit_size = other.device_bit_size;
    device_sector_byte = other.device_sector_byte;
    half_size = other.half_size;
    // Derived from the size as in the constructor, so that a flag written through param_ptr does
    // not spread by assignment.
    byte4_addressing = is_byte4_addressing(other.device_bit_size);
    bulk_erase_time = other.bulk_erase_time;
    sec_erase_time = other.sec_erase_time;
    program_utime = other.program_utime;
    protection_mask = other.protection_mask;
    protection_value = other.protection_value;
    unprotect_value = other.unprotect_value;
    protection_division = other.protection_division;
    bottom_value = other.bottom_value;
    return *this;
}

void FANDLE_SFL_FLASH_STRUCTURE::set_param_ptr()
{
    // Column order of a user row, to be kept in step with FANDLE_SFL_FLASH_PARAM_TYPE.
    // byte4_addressing has a slot although it is a derived value, because the row has a column for
    // it.
    void* const fields[FANDLE_SFL_FLASH_PARAM_COUNT] = {
        &manufacturer_name, &device_name,       &unique_device_name, &silicon_id,         &id,
        &id_mask,           &default_dev,       &ini,                &micron_flow,        &spansion_flow,
        &startup_protected, &aai_mode,          &flag_status,        &die_count,          &device_bit_size,
        &device_sector_byte, &half_size,        &byte4_addressing,   &bulk_erase_time,    &sec_erase_time,
        &program_utime,     &protection_mask,   &protection_value,   &unprotect_value,    &protection_division,
        &bottom_value,
    };
    std::memcpy(param_ptr, fields, sizeof(param_ptr));
}

// ---------------------------------------------------------------------------
// Reading user rows of a section
// ---------------------------------------------------------------------------

namespace
{
// Bytes taken by the tag at the start of a section; the first record begins at offset 32. The
// whole width is compared, so tag constants must be at least this long.
constexpr std::uint32_t TAG_SIZE = 32;

// Calls `take` with each completely decoded record of a section that starts with `tag`,
// until a record does not decode or the section ends. `take` returns false to stop.
template <class RECORD, class TAKE>
void for_each_record(const unsigned char* buffer, std::uint32_t length, const char* tag, std::uint32_t count,
                     const FANDLE_PARAM_TYPE* types, TAKE take)
{
    // Also guards the comparison below, which reads 32 bytes. A section of exactly 32 bytes has a
    // tag but no record.
    if (buffer == nullptr || length <= TAG_SIZE)
        return;
    if (std::memcmp(buffer, tag, TAG_SIZE) != 0)
        return;
    // One record is reused for all rows, so take must copy what it wants to keep.
    RECORD record;
    std::uint32_t position = TAG_SIZE;
    while (position < length)
    {
        // The loop does not move position itself; the decoder has to advance it past the row. When
        // it returns false the record may be half filled, so it is dropped and the rest of the
        // section is not read.
        if (!FANDLE_FLASH_INI::assign_flash_ini_data(buffer, position, length, count, types, record.param_ptr))
            break;
        if (!take(record))
            break;
    }
}

// Appends the user rows of `section` to both lists of a manager.
template <class RECORD>
void read_user_rows(FANDLE_FLASH_INI_ENUM section, const char* tag, std::uint32_t count,
                    const FANDLE_PARAM_TYPE* types, std::vector<RECORD*>& list, std::vector<RECORD*>& user_list)
{
    // Starts at zero so that a read that yields nothing is treated as an empty section.
    std::uint32_t length = 0;
    // Takes ownership of the returned array and releases it with delete[] on every way out. A null
    // result is handled by for_each_record.
    std::unique_ptr<unsigned char[]> buffer(FANDLE_FLASH_INI::read_flash_ini_data(section, length));
    for_each_record<RECORD>(buffer.get(), length, tag, count, types, [&](const RECORD& record) {
        // Copying through the constructor matters: it gives the stored record its own param_ptr
        // and, for SFL records, replaces the decoded byte4_addressing by the derived value.
        RECORD* copy = new RECORD(record);
        // Both lists receive the same pointer. The full list counts as the owner and the user list
        // is only a view of part of it.
        list.push_back(copy);
        user_list.push_back(copy);
        return true;
    });
}

// Frees records through the full list alone. User records appear in both lists, so deleting
// through user_list as well would free them twice; this relies on each user record also being in
// list.
template <class RECORD>
void delete_records(std::vector<RECORD*>& list, std::vector<RECORD*>& user_list)
{
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        delete *it;
    // These pointers are dangling by now, so they are dropped without being followed.
    user_list.clear();
    user_list.shrink_to_fit();
    list.clear();
    list.shrink_to_fit();
}

// An identifier (under its mask) of all 0s or all 1s is what an absent or floating part
// answers; a mask of 0 compares nothing.
bool matches_every_device(std::uint32_t id, std::uint32_t mask)
{
    // True means the row is unusable as an identifier. For example, id 0x12FF34 under mask 0xFF00
    // leaves 0xFF00, equal to the mask, and is refused; under mask 0xFFFFFF the same id is
    // accepted.
    return mask == 0 || (id & mask) == 0 || (id & mask) == mask;
}

bool is_all_zeros_or_ones(std::uint32_t id)
{
    // NAND ids come without a mask, so all 1s is tested for widths of one, two, three and four
    // bytes. 0xFFFF is caught, 0xFFF is not.
    return id == 0 || id == 0xFFu || id == 0xFFFFu || id == 0xFFFFFFu || id == 0xFFFFFFFFu;
}
}  // namespace

// Judges the identifiers in raw section data without touching the managers, whose constructors do
// not call it. The first refused record ends the walk and its name goes into device. True means
// that no decoded record was refused, so data without a readable record also gives true. Rely on
// the return value rather than on device, because a refused row may have an empty name.
bool fandle_user_rows_are_valid(FANDLE_FLASH_INI_ENUM section, const unsigned char* data, std::uint32_t length,
                                std::string& device)
{
    bool valid = true;
    device.clear();
    switch (section)
    {
    case FANDLE_FLASH_INI_SFL_FLASH:
        for_each_record<FANDLE_SFL_FLASH_STRUCTURE>(
            data, length, FANDLE_SFL_FLASH_TAG, FANDLE_SFL_FLASH_PARAM_COUNT, FANDLE_SFL_FLASH_PARAM_TYPE,
            [&](const FANDLE_SFL_FLASH_STRUCTURE& record) {
                if (matches_every_device(record.id, record.id_mask))
                {
                    valid = false;
                    device = record.unique_device_name;
                }
                // Returning the flag stops the walk at the first bad record, so device is not
                // overwritten by a later one.
                return valid;
            });
        break;
    case FANDLE_FLASH_INI_HPS_SPI:
        for_each_record<FANDLE_HPS_SPI_STRUCTURE>(
            data, length, FANDLE_HPS_SPI_TAG, FANDLE_HPS_SPI_PARAM_COUNT, FANDLE_HPS_SPI_PARAM_TYPE,
            [&](const FANDLE_HPS_SPI_STRUCTURE& record) {
                // Only the main identifier pair decides; ext_siid and ext_mask are not looked at.
                if (matches_every_device(record.siid, record.mask))
                {
                    valid = false;
                    device = record.name;
                }
                return valid;
            });
        break;
    case FANDLE_FLASH_INI_HPS_NAND:
        for_each_record<FANDLE_HPS_NAND_STRUCTURE>(
            data, length, FANDLE_HPS_NAND_TAG, FANDLE_HPS_NAND_PARAM_COUNT, FANDLE_HPS_NAND_PARAM_TYPE,
            [&](const FANDLE_HPS_NAND_STRUCTURE& record) {
                // One bad half is enough to refuse the row.
                if (is_all_zeros_or_ones(record.manufacturer_id) || is_all_zeros_or_ones(record.device_id))
                {
                    valid = false;
                    // This record type has no name field, so the two ids stand in for one: ids
                    // 0xFF and 0xDC give "0xFF/0xDC".
                    stl_sprintf(&device, "0x%X/0x%X", record.manufacturer_id, record.device_id);
                }
                return valid;
            });
        break;
    }
    return valid;
}

// ---------------------------------------------------------------------------
// FANDLE_HPS_MGR
// ---------------------------------------------------------------------------

FANDLE_HPS_MGR* FANDLE_HPS_MGR::get_mgr()
{
    // Created on first use; the pointer stays valid until delete_mgr.
    if (m_mgr == nullptr)
        m_mgr = new FANDLE_HPS_MGR();
    return m_mgr;
}

// Harmless when no manager exists, since deleting null does nothing. The selected HPS is lost: the
// next get_mgr starts with none.
void FANDLE_HPS_MGR::delete_mgr()
{
    delete m_mgr;
    m_mgr = nullptr;
}

// An index of -1 stands for no selection.
FANDLE_HPS_MGR::FANDLE_HPS_MGR() : m_current(-1)
{
}

FANDLE_HPS_MGR::~FANDLE_HPS_MGR() = default;

// Takes over the selected index, unlike the assignment operator below, which leaves the target's
// selection as it is.
FANDLE_HPS_MGR::FANDLE_HPS_MGR(const FANDLE_HPS_MGR& other) : m_current(other.m_current)
{
}

FANDLE_HPS_MGR& FANDLE_HPS_MGR::operator=(const FANDLE_HPS_MGR&)
{
    return *this;
}

bool FANDLE_HPS_MGR::set_current_hps(std::uint32_t idcode)
{
    // Cleared before the search, so an unknown idcode leaves no selection instead of the previous
    // one.
    m_current = -1;
    for (std::uint32_t i = 0; i < FANDLE_HPS_TABLE_SIZE; ++i)
    {
        // Compares the full word without a mask; if two rows shared an idcode, the first would be
        // chosen.
        if (FANDLE_HPS_TABLE[i].words[0] == idcode)
        {
            m_current = static_cast<std::int32_t>(i);
            return true;
        }
    }
    return false;
}

// Returns null until set_current_hps has succeeded. The result points into the static table, so
// callers must not free it, and it outlives the manager.
const FANDLE_HPS_STRUCTURE* FANDLE_HPS_MGR::get_current_hps() const
{
    if (m_current >= 0 && m_current < static_cast<std::int32_t>(FANDLE_HPS_TABLE_SIZE))
        return &FANDLE_HPS_TABLE[m_current];
    return nullptr;
}

// ---------------------------------------------------------------------------
// FANDLE_HPS_NAND_MGR
// ---------------------------------------------------------------------------

FANDLE_HPS_NAND_MGR* FANDLE_HPS_NAND_MGR::get_mgr()
{
    if (m_mgr == nullptr)
        m_mgr = new FANDLE_HPS_NAND_MGR();
    return m_mgr;
}

void FANDLE_HPS_NAND_MGR::delete_mgr()
{
    delete m_mgr;
    m_mgr = nullptr;
}

FANDLE_HPS_NAND_MGR::FANDLE_HPS_NAND_MGR()
{
    // Must run before the loop below: a search from the front of m_list then meets a user row
    // ahead of a built-in row for the same device.
    initialize_ini_file();
    // Table rows are copied to the heap so that the destructor can delete each entry of m_list
    // alike. They do not go into m_user_list.
    for (const FANDLE_HPS_NAND_STRUCTURE& row : FANDLE_HPS_NAND_TABLE)
        m_list.push_back(new FANDLE_HPS_NAND_STRUCTURE(row));
}

FANDLE_HPS_NAND_MGR::~FANDLE_HPS_NAND_MGR()
{
    delete_records(m_list, m_user_list);
}

// Managers are not copied: a copy would share the records it does not own.
FANDLE_HPS_NAND_MGR::FANDLE_HPS_NAND_MGR(const FANDLE_HPS_NAND_MGR&)
{
}

FANDLE_HPS_NAND_MGR& FANDLE_HPS_NAND_MGR::operator=(const FANDLE_HPS_NAND_MGR&)
{
    // Leaves both lists of the target as they are, so no record gets two owners.
    return *this;
}

// Appends without clearing, so a second call on the same manager would list the user rows twice.
void FANDLE_HPS_NAND_MGR::initialize_ini_file()
{
    read_user_rows(FANDLE_FLASH_INI_HPS_NAND, FANDLE_HPS_NAND_TAG, FANDLE_HPS_NAND_PARAM_COUNT,
                   FANDLE_HPS_NAND_PARAM_TYPE, m_list, m_user_list);
}

// Hands out the live list, not a copy. The list and its records are gone after delete_mgr, so
// callers should not keep either beyond that.
const std::vector<FANDLE_HPS_NAND_STRUCTURE*>& FANDLE_HPS_NAND_MGR::get_list() const
{
    return m_list;
}

// These records are also in get_list; the manager frees them, not the caller.
const std::vector<FANDLE_HPS_NAND_STRUCTURE*>& FANDLE_HPS_NAND_MGR::get_user_list() const
{
    return m_user_list;
}

// ---------------------------------------------------------------------------
// FANDLE_HPS_SPI_MGR
// ---------------------------------------------------------------------------

FANDLE_HPS_SPI_MGR* FANDLE_HPS_SPI_MGR::get_mgr()
{
    if (m_mgr == nullptr)
        m_mgr = new FANDLE_HPS_SPI_MGR();
    return m_mgr;
}

// Destroys the records too. The next get_mgr reads the user section afresh, which is how changed
// user rows come into the list.
void FANDLE_HPS_SPI_MGR::delete_mgr()
{
    delete m_mgr;
    m_mgr = nullptr;
}

FANDLE_HPS_SPI_MGR::FANDLE_HPS_SPI_MGR()
{
    // User rows go in first, ahead of the built-in ones, as in the NAND manager.
    initialize_ini_file();
    for (const FANDLE_HPS_SPI_STRUCTURE& row : FANDLE_HPS_SPI_TABLE)
        m_list.push_back(new FANDLE_HPS_SPI_STRUCTURE(row));
}

FANDLE_HPS_SPI_MGR::~FANDLE_HPS_SPI_MGR()
{
    delete_records(m_list, m_user_list);
}

// Managers are not copied: a copy would share the records it does not own.
FANDLE_HPS_SPI_MGR::FANDLE_HPS_SPI_MGR(const FANDLE_HPS_SPI_MGR&)
{
}

FANDLE_HPS_SPI_MGR& FANDLE_HPS_SPI_MGR::operator=(const FANDLE_HPS_SPI_MGR&)
{
    // Keeps the target's own records; taking over pointers here would lead to a double delete.
    return *this;
}

void FANDLE_HPS_SPI_MGR::initialize_ini_file()
{
    read_user_rows(FANDLE_FLASH_INI_HPS_SPI, FANDLE_HPS_SPI_TAG, FANDLE_HPS_SPI_PARAM_COUNT,
                   FANDLE_HPS_SPI_PARAM_TYPE, m_list, m_user_list);
}

// Full list, user rows first, valid until delete_mgr.
const std::vector<FANDLE_HPS_SPI_STRUCTURE*>& FANDLE_HPS_SPI_MGR::get_list() const
{
    return m_list;
}

const std::vector<FANDLE_HPS_SPI_STRUCTURE*>& FANDLE_HPS_SPI_MGR::get_user_list() const
{
    return m_user_list;
}

// ---------------------------------------------------------------------------
// FANDLE_SFL_FLASH_MGR
// ---------------------------------------------------------------------------

FANDLE_SFL_FLASH_MGR* FANDLE_SFL_FLASH_MGR::get_mgr()
{
    if (m_mgr == nullptr)
        m_mgr = new FANDLE_SFL_FLASH_MGR();
    return m_mgr;
}

void FANDLE_SFL_FLASH_MGR::delete_mgr()
{
    delete m_mgr;
    m_mgr = nullptr;
}

FANDLE_SFL_FLASH_MGR::FANDLE_SFL_FLASH_MGR()
{
    // User rows are added whatever their ini field says; the switch test below applies to built-in
    // rows only.
    initialize_ini_file();
    // A row whose ini is "ABC" is listed only if PGM_ALLOW_ABC is on; with an empty ini or "NONE"
    // no switch is asked. The test runs once, during construction, so a switch changed later takes
    // effect only after delete_mgr and a new get_mgr.
    for (const FANDLE_SFL_FLASH_STRUCTURE& row : FANDLE_SFL_FLASH_TABLE)
    {
        // A gated row is listed only while its switch "PGM_ALLOW_<ini>" is on.
        const bool listed = row.ini.empty() || row.ini == "NONE" || cfg_is_on("PGM_ALLOW_" + row.ini, false);
        if (listed)
            m_list.push_back(new FANDLE_SFL_FLASH_STRUCTURE(row));
    }
}

FANDLE_SFL_FLASH_MGR::~FANDLE_SFL_FLASH_MGR()
{
    // Frees user rows and built-in copies together through m_list.
    delete_records(m_list, m_user_list);
}

// Managers are not copied: a copy would share the records it does not own.
FANDLE_SFL_FLASH_MGR::FANDLE_SFL_FLASH_MGR(const FANDLE_SFL_FLASH_MGR&)
{
}

FANDLE_SFL_FLASH_MGR& FANDLE_SFL_FLASH_MGR::operator=(const FANDLE_SFL_FLASH_MGR&)
{
    return *this;
}

// Fills both lists from the SFL section; meant to run once, from the constructor, because it only
// appends.
void FANDLE_SFL_FLASH_MGR::initialize_ini_file()
{
    read_user_rows(FANDLE_FLASH_INI_SFL_FLASH, FANDLE_SFL_FLASH_TAG, FANDLE_SFL_FLASH_PARAM_COUNT,
                   FANDLE_SFL_FLASH_PARAM_TYPE, m_list, m_user_list);
}

// Built-in rows held back by their switch are missing here, so absence from this list does not
// mean absence from the table.
const std::vector<FANDLE_SFL_FLASH_STRUCTURE*>& FANDLE_SFL_FLASH_MGR::get_list() const
{
    return m_list;
}

// Holds only rows read from the user section, in the order they were stored; empty if the section
// has none.
const std::vector<FANDLE_SFL_FLASH_STRUCTURE*>& FANDLE_SFL_FLASH_MGR::get_user_list() const
{
    return m_user_list;
}
