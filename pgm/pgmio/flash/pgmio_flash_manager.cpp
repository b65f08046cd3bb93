// The serial-flash database: the column table, the reader of "pgm_flash.pcf", the mapping of
// chain devices to records and the per-device getters.
#include "pgmio_flash_manager.h"

#include "cfg.h"
#include "fio.h"
#include "gen.h"
#include "gristowe.h"
#include "pgmio_debug_print.h"
#include "pgmio_flash_manager_fields.h"
#include "pgmio_msg.h"
#include "pgmio_payload_reader.h"
#include "suite_file_read.h"
#include "vessick_internal_error.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <strings.h>
#include <vector>

// Keeps a database of serial flash types read from a file and ties devices of the chain to its
// records. The constructor loads the file: the header is checked, the zlib payload inflated and
// the typed records read in the order of the field table. A device is then matched by its id bytes
// in flash_id_database_mapping, or given an index directly, before the generated getters can read
// its record. A failed load is reported and leaves the database empty, so id matches return false.
#define PGMIO_SFL_FIELD_ENTRY(name, type) {#name, PGMIO_MANAGER_##type, &PGMIO_SFL_FLASH_INFO::name}

// The row order is the order of the fields in a file record, and the type column is compared with
// the tag stored before each value. The entry (memory_id, BYTE) gives the text memory_id, the tag
// PGMIO_MANAGER_BYTE and a pointer to that member. A new or moved row needs a database file with
// the same layout.
const PGMIO_SFL_FIELD PGMIO_SFL_FIELDS[PGMIO_FLASH_MANAGER::TOTAL_DATABASE_MEMBER] = {
    PGMIO_SFL_FIELD_ENTRY(manufacturer_name, STRING),
    PGMIO_SFL_FIELD_ENTRY(device_name, STRING),
    PGMIO_SFL_FIELD_ENTRY(silicon_id, BOOL),
    PGMIO_SFL_FIELD_ENTRY(memory_id, BYTE),
    PGMIO_SFL_FIELD_ENTRY(memory_id_index, BYTE),
    PGMIO_SFL_FIELD_ENTRY(memory_type, BYTE),
    PGMIO_SFL_FIELD_ENTRY(memory_type_index, BYTE),
    PGMIO_SFL_FIELD_ENTRY(mfc_id, BYTE),
    PGMIO_SFL_FIELD_ENTRY(mfc_id_index, BYTE),
    PGMIO_SFL_FIELD_ENTRY(dovrel_id, BYTE),
    PGMIO_SFL_FIELD_ENTRY(default_dev, BOOL),
    PGMIO_SFL_FIELD_ENTRY(ini, STRING),
    PGMIO_SFL_FIELD_ENTRY(extended_mode, BOOL),
    PGMIO_SFL_FIELD_ENTRY(micron_flow, BOOL),
    PGMIO_SFL_FIELD_ENTRY(spansion_flow, BOOL),
    PGMIO_SFL_FIELD_ENTRY(startup_protected, BOOL),
    PGMIO_SFL_FIELD_ENTRY(aai_mode, BOOL),
    PGMIO_SFL_FIELD_ENTRY(flag_status, BOOL),
    PGMIO_SFL_FIELD_ENTRY(die_count, BYTE),
    PGMIO_SFL_FIELD_ENTRY(device_bit_size, DWORD),
    PGMIO_SFL_FIELD_ENTRY(device_sector_byte, DWORD),
    PGMIO_SFL_FIELD_ENTRY(half_size, BOOL),
    PGMIO_SFL_FIELD_ENTRY(byte4_addressing, BOOL),
    PGMIO_SFL_FIELD_ENTRY(bulk_erase_time, DWORD),
    PGMIO_SFL_FIELD_ENTRY(sec_erase_time, DWORD),
    PGMIO_SFL_FIELD_ENTRY(program_utime, DWORD),
    PGMIO_SFL_FIELD_ENTRY(protection_mask, BYTE),
    PGMIO_SFL_FIELD_ENTRY(protection_value, BYTE),
    PGMIO_SFL_FIELD_ENTRY(unprotect_value, BYTE),
    PGMIO_SFL_FIELD_ENTRY(protection_division, BYTE),
    PGMIO_SFL_FIELD_ENTRY(bottom_value, BYTE),
};

#undef PGMIO_SFL_FIELD_ENTRY

// Holds the same names in the same order as PGMIO_SFL_FIELDS, so a change to one list belongs in
// the other too.
const char* const PGMIO_FLASH_MANAGER::m_name_list[TOTAL_DATABASE_MEMBER] = {
    "manufacturer_name", "device_name",        "silicon_id",        "memory_id",        "memory_id_index",
    "memory_type",       "memory_type_index",  "mfc_id",            "mfc_id_index",     "dovrel_id",
    "default_dev",       "ini",                "extended_mode",     "micron_flow",      "spansion_flow",
    "startup_protected", "aai_mode",           "flag_status",       "die_count",        "device_bit_size",
    "device_sector_byte", "half_size",         "byte4_addressing",  "bulk_erase_time",  "sec_erase_time",
    "program_utime",     "protection_mask",    "protection_value",  "unprotect_value",  "protection_division",
    "bottom_value"};

// Compared as 32 characters of text with bytes 8 to 39 of the file, so a database that carries
// another value is refused. The two have to change together.
const std::string PGMIO_FLASH_MANAGER::PGMIO_FLASH_INFO_CSV_MD5 = "5e0b1f7c9a3d42e68c1b7f20d4a9e3c1";

// Flags come out as 0 or 1 and bytes widen to 32 bits. Text gives 0, so print_database handles it
// apart. The branch is chosen at compile time, which keeps string members out of the cast.
std::uint32_t pgmio_sfl_field_number(const PGMIO_SFL_FIELD& field, const PGMIO_SFL_FLASH_INFO& info)
{
    return std::visit(
        [&](auto member) -> std::uint32_t {
            using T = std::remove_cvref_t<decltype(info.*member)>;
            if constexpr (std::is_same_v<T, std::string>)
                return 0;
            else
                return std::uint32_t(info.*member);
        },
        field.member);
}

namespace
{
constexpr std::uint32_t PGMIO_SFL_VERSION = 1;
// zlib cannot inflate more than 1032 bytes out of one byte of stream.
constexpr std::uint64_t PGMIO_SFL_MAX_INFLATE_RATIO = 1032;

// Reads the payload front to back; any read past the end or failed check leaves it failed.
class PGMIO_SFL_READER : public PGMIO_PAYLOAD_READER
{
public:
    using PGMIO_PAYLOAD_READER::PGMIO_PAYLOAD_READER;

    // Reads one tagged value into the member the field points to. Text follows a length byte, so
    // it has 1 to 255 characters and an empty one fails; a flag must be 0 or 1. After a failure
    // the member may hold leftovers, so parse_database tests ok() before it uses the record.
    void value(const PGMIO_SFL_FIELD& field, PGMIO_SFL_FLASH_INFO& info)
    {
        if (u8() != field.type)
            return void(fail());
        std::visit(
            [&](auto member) {
                using T = std::remove_cvref_t<decltype(info.*member)>;
                if constexpr (std::is_same_v<T, std::string>)
                {
                    const std::size_t n = u8();
                    if (n == 0)
                        fail();
                    info.*member = text(n);
                }
                else if constexpr (std::is_same_v<T, bool>)
                {
                    const std::uint8_t b = u8();
                    if (b > 1)
                        fail();
                    info.*member = b != 0;
                }
                else if constexpr (std::is_same_v<T, std::uint8_t>)
                    info.*member = u8();
                else
                    info.*member = u32();
            },
            field.member);
    }
};

void pgmio_sfl_post_invalid(const std::string& path)
{
    std::unique_ptr<MSG_E> message(msg_EPGMIO_INVALID_FILE(path, "serial flash database"));
    message->post();
}
}  // namespace

// ---------------------------------------------------------------------------
// Construction
// ---------------------------------------------------------------------------

PGMIO_FLASH_MANAGER::PGMIO_FLASH_MANAGER(bool, unsigned long device_count, bool offline, bool debug)
    : m_debug(debug), m_version(0), m_device_count(std::uint32_t(device_count)), m_flash_count(0), m_ini_count(0),
      m_type_count(0), m_device_to_flash_map(nullptr), m_flash_database(nullptr)
{
    // An offline manager stops after this with both arrays null: mapping calls and getters fail
    // their assertions, while get_default_flash returns null.
    null_info_database(&m_ini_database);
    if (offline)
        return;
    // A failed load does not stop construction; the device map is still created, while the
    // database pointer stays null.
    initialize_flash_database(FIO_PATH(gen_get_device_db_fullpath() + "/programmer/pgm_flash.pcf"));
    PGMIO_ASSERT(device_count > 0 && device_count <= 0xFFFFFFFFul);
    m_device_to_flash_map = new std::uint32_t[device_count];
    std::fill(m_device_to_flash_map, m_device_to_flash_map + device_count, INVALID_DWORD);
}

PGMIO_FLASH_MANAGER::~PGMIO_FLASH_MANAGER()
{
    delete[] m_device_to_flash_map;
    delete[] m_flash_database;
}

// Both arrays are copied in depth, so each manager frees its own. Just the m_flash_count records
// in use are taken; the source array may be longer when disabled records were dropped.
PGMIO_FLASH_MANAGER::PGMIO_FLASH_MANAGER(const PGMIO_FLASH_MANAGER& other)
    : m_debug(other.m_debug), m_version(other.m_version), m_device_count(other.m_device_count),
      m_flash_count(other.m_flash_count), m_ini_count(other.m_ini_count), m_type_count(other.m_type_count),
      m_device_to_flash_map(nullptr), m_flash_database(nullptr), m_ini_database(other.m_ini_database)
{
    if (other.m_device_to_flash_map != nullptr)
    {
        m_device_to_flash_map = new std::uint32_t[m_device_count];
        std::copy(other.m_device_to_flash_map, other.m_device_to_flash_map + m_device_count, m_device_to_flash_map);
    }
    if (other.m_flash_database != nullptr)
    {
        m_flash_database = new PGMIO_SFL_FLASH_INFO[m_flash_count];
        std::copy(other.m_flash_database, other.m_flash_database + m_flash_count, m_flash_database);
    }
}

PGMIO_FLASH_MANAGER& PGMIO_FLASH_MANAGER::operator=(const PGMIO_FLASH_MANAGER& other)
{
    if (this != &other)
    {
        // The copy is built before this object changes, so a failed allocation leaves it as it
        // was. After the swaps the old arrays belong to copy and are freed with it. A new member
        // must join both the swaps and the copy constructor.
        PGMIO_FLASH_MANAGER copy(other);
        std::swap(m_debug, copy.m_debug);
        std::swap(m_version, copy.m_version);
        std::swap(m_device_count, copy.m_device_count);
        std::swap(m_flash_count, copy.m_flash_count);
        std::swap(m_ini_count, copy.m_ini_count);
        std::swap(m_type_count, copy.m_type_count);
        std::swap(m_device_to_flash_map, copy.m_device_to_flash_map);
        std::swap(m_flash_database, copy.m_flash_database);
        std::swap(m_ini_database, copy.m_ini_database);
    }
    return *this;
}

void PGMIO_FLASH_MANAGER::null_info_database(PGMIO_SFL_FLASH_INFO* info)
{
    PGMIO_ASSERT(info != nullptr);
    *info = PGMIO_SFL_FLASH_INFO();
}

// Returns to an empty database after a failed parse. The device map is not touched.
void PGMIO_FLASH_MANAGER::clear_database()
{
    delete[] m_flash_database;
    m_flash_database = nullptr;
    m_flash_count = m_ini_count = m_type_count = m_version = 0;
    null_info_database(&m_ini_database);
}

// ---------------------------------------------------------------------------
// Loading
// ---------------------------------------------------------------------------

void PGMIO_FLASH_MANAGER::initialize_flash_database(const FIO_PATH& flash_file)
{
    const std::string& path = flash_file.fullpath();
    SUITE_FILE_ISTREAM input(path);
    if (!input.good() || FIO_FILE_SYSTEM::is_directory(path))
    {
        std::unique_ptr<MSG_E> message(msg_EPGMIO_PARTIAL_MISSING_FILE(path));
        message->post();
        return;
    }
    std::vector<unsigned char> data((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());
    if (input.bad())
    {
        std::unique_ptr<MSG_E> message(msg_EPGMIO_PARTIAL_MISSING_FILE(path));
        message->post();
        return;
    }
    const std::size_t file_size = data.size();
    // The size test comes first, so the header bytes can be compared without reading past the
    // buffer, and at least one byte of stream is left.
    if (file_size <= PGMIO_SFL_HEADER_SIZE + PGMIO_SFL_TRAILER_SIZE || std::memcmp(data.data(), "PGMIO_FM", 8) != 0 ||
        PGMIO_FLASH_INFO_CSV_MD5.size() != 32 || std::memcmp(data.data() + 8, PGMIO_FLASH_INFO_CSV_MD5.data(), 32) != 0)
        return pgmio_sfl_post_invalid(path);

    // The inflated size is stored lowest byte first: 00 10 00 00 means 4096.
    const std::uint32_t original = std::uint32_t(data[40]) | (std::uint32_t(data[41]) << 8) |
                                   (std::uint32_t(data[42]) << 16) | (std::uint32_t(data[43]) << 24);
    const std::size_t compressed = file_size - PGMIO_SFL_HEADER_SIZE - PGMIO_SFL_TRAILER_SIZE;
    // Bounds the buffer before it is allocated: 100 bytes of stream can give at most 103200, so a
    // damaged size field does not ask for gigabytes.
    if (original == 0 || std::uint64_t(original) > PGMIO_SFL_MAX_INFLATE_RATIO * compressed)
        return pgmio_sfl_post_invalid(path);
    std::unique_ptr<unsigned char[]> payload(
        decompress_data(data.data() + PGMIO_SFL_HEADER_SIZE, (unsigned long)compressed, original));
    if (payload == nullptr || !parse_database(payload.get(), original))
    {
        // parse_database fills the members as it goes, so a failure halfway leaves partial records
        // and counts that must be dropped.
        clear_database();
        return pgmio_sfl_post_invalid(path);
    }
}

// Returns a new[] buffer that the caller owns, or null. size goes in as the room available and
// comes back as the bytes written; a shorter result is refused, because parse_database is told to
// read original_size bytes.
unsigned char* PGMIO_FLASH_MANAGER::decompress_data(const unsigned char* data, unsigned long compressed_size,
                                                     unsigned long original_size)
{
    if (compressed_size == 0 || original_size == 0)
        return nullptr;
    std::unique_ptr<unsigned char[]> result(new unsigned char[original_size]);
    unsigned long size = original_size;
    if (zlib_uncompress(result.get(), &size, data, compressed_size) != ZLIB_OK || size != original_size)
        return nullptr;
    return result.release();
}

// Slot 0 is set aside when m_ini_database has a device name, and the enabled records fill the
// slots after it without gaps. With 5 records, 2 of them disabled, and slot 0 in use, slots 1 to 3
// are filled; m_flash_count drops from 5 to 3 and ends at 4. On false the members may be half
// filled, and the caller clears them.
bool PGMIO_FLASH_MANAGER::parse_database(const unsigned char* data, std::size_t size)
{
    PGMIO_SFL_READER reader(data, size);
    m_version = reader.u32();
    const std::uint32_t count = reader.u32();
    m_type_count = reader.u32();
    // size is compared with the frame before the subtraction, which would otherwise wrap. The
    // division then bounds count by the payload's length before the array is allocated.
    if (!reader.ok() || size < PGMIO_SFL_PAYLOAD_FRAME_SIZE || m_version != PGMIO_SFL_VERSION || count == 0 ||
        m_type_count != TOTAL_DATABASE_MEMBER ||
        count > (size - PGMIO_SFL_PAYLOAD_FRAME_SIZE) / PGMIO_SFL_RECORD_FIXED_SIZE)
        return false;

    parse_ext_flash_info();
    const std::uint32_t extra = m_ini_database.device_name.empty() ? 0 : 1;
    delete[] m_flash_database;
    m_flash_database = new PGMIO_SFL_FLASH_INFO[std::size_t(count) + extra];
    m_flash_count = count;
    m_ini_count = extra;

    std::uint32_t slot = extra;
    for (std::uint32_t record = 0; record < count && reader.ok(); ++record)
    {
        for (const PGMIO_SFL_FIELD& field : PGMIO_SFL_FIELDS)
            reader.value(field, m_flash_database[slot]);
        // A field read with the wrong length shows up at this marker instead of shifting the
        // records that follow.
        reader.expect("END1");
        if (!reader.ok())
            break;
        if (enable_device(slot))
            ++slot;
        else
        {
            // The slot is wiped and used again for the next record. This keeps the enabled records
            // contiguous, as the lookups run over m_flash_count slots without gaps.
            null_info_database(&m_flash_database[slot]);
            --m_flash_count;
        }
    }
    reader.expect("END2");
    if (!reader.ok() || reader.index() != size)
        return false;
    if (!confirm_default_value(extra))
        return false;

    if (extra != 0)
    {
        copy_ini_database();
        ++m_flash_count;
    }
    // m_flash_count now includes slot 0, so leaving this at 1 would make the bound in
    // enable_device count that slot twice.
    m_ini_count = 0;
    if (m_debug)
        for (std::uint32_t i = 0; i < m_flash_count; ++i)
            print_database(i);
    return true;
}

// NONE, in upper or lower case, enables a record outright. Other text names a switch that is off
// by default: ABC asks for PGM_ALLOW_ABC. The reader refuses empty text, so the assertion holds
// for records from the file.
bool PGMIO_FLASH_MANAGER::enable_device(unsigned long record) const
{
    PGMIO_ASSERT(m_flash_database != nullptr);
    PGMIO_ASSERT(record < (unsigned long)(m_flash_count) + m_ini_count);
    const std::string& ini = m_flash_database[record].ini;
    PGMIO_ASSERT(!ini.empty());
    if (strcasecmp(ini.c_str(), "NONE") == 0)
        return true;
    return cfg_is_on("PGM_ALLOW_" + ini, false);
}

// Counts the default records of a device name, ignoring case, from slot first on. Two defaults
// refuse the file, since get_default_flash would then depend on record order; a name without one
// is reported but accepted. Disabled records are already gone and do not count.
bool PGMIO_FLASH_MANAGER::confirm_default_value(unsigned long first)
{
    std::vector<std::string> seen;
    for (unsigned long i = first; i < first + m_flash_count; ++i)
    {
        const std::string& name = m_flash_database[i].device_name;
        bool met = false;
        for (const std::string& other : seen)
            met = met || strcasecmp(other.c_str(), name.c_str()) == 0;
        if (met)
            continue;
        unsigned defaults = 0;
        for (unsigned long j = first; j < first + m_flash_count; ++j)
            if (m_flash_database[j].default_dev && strcasecmp(m_flash_database[j].device_name.c_str(), name.c_str()) == 0)
                ++defaults;
        if (defaults > 1)
            return false;  // two default records of one name: the file is broken
        if (defaults == 0)
        {
            PGMIO_INTERNAL_ERROR_NON_FATAL("one_default");
            return true;
        }
        seen.push_back(name);
    }
    return true;
}

void PGMIO_FLASH_MANAGER::print_database(unsigned long record) const
{
    PGMIO_ASSERT(m_flash_database != nullptr && record < m_flash_count);
    const PGMIO_SFL_FLASH_INFO& info = m_flash_database[record];
    std::string line = "Flash Manager Debug " + std::to_string(record) + "\n\t";
    for (unsigned i = 0; i < TOTAL_DATABASE_MEMBER; ++i)
    {
        const PGMIO_SFL_FIELD& field = PGMIO_SFL_FIELDS[i];
        if (i != 0)
            line += " ";
        // std::get throws when the variant holds another member type, so the type column must
        // agree with the member.
        if (field.type == PGMIO_MANAGER_STRING)
            line += info.*std::get<std::string PGMIO_SFL_FLASH_INFO::*>(field.member);
        else
            line += std::to_string(pgmio_sfl_field_number(field, info));
    }
    std::cout << line << "\n";
}

// ---------------------------------------------------------------------------
// Lookups
// ---------------------------------------------------------------------------

const PGMIO_SFL_FLASH_INFO* PGMIO_FLASH_MANAGER::get_default_flash(std::string name) const
{
    // Names compare without regard to case. The pointer leads into m_flash_database and goes stale
    // when that array is freed or replaced; null means no match or no database.
    for (std::uint32_t i = 0; m_flash_database != nullptr && i < m_flash_count; ++i)
        if (m_flash_database[i].default_dev && strcasecmp(m_flash_database[i].device_name.c_str(), name.c_str()) == 0)
            return &m_flash_database[i];
    return nullptr;
}

// Stores the index of the first record that fits, so record order decides between several matches.
// id must hold at least three bytes, because positions up to 2 are read.
bool PGMIO_FLASH_MANAGER::flash_id_database_mapping(bool use_silicon_id, unsigned long device,
                                                    const unsigned char* id)
{
    PGMIO_ASSERT(m_device_to_flash_map != nullptr);
    PGMIO_ASSERT(device < m_device_count);
    PGMIO_ASSERT(id != nullptr);
    // Cleared first, so a device whose id is not found does not keep the record of an earlier
    // search.
    m_device_to_flash_map[device] = INVALID_DWORD;
    if (m_flash_database == nullptr || m_flash_count == 0)
        return false;

    // Positions 0-2 only; the memory type alone may be left out with 0xFF.
    auto byte_at = [id](std::uint8_t index, std::uint8_t expected) { return index <= 2 && id[index] == expected; };
    for (std::uint32_t i = 0; i < m_flash_count; ++i)
    {
        const PGMIO_SFL_FLASH_INFO& info = m_flash_database[i];
        bool match = false;
        // A silicon id lookup looks at records flagged silicon_id and compares the memory id
        // alone; the other lookup skips those records and needs its three parts to fit. With id
        // bytes 01 02 18, memory_id 0x18 at index 2 fits, while an index of 3 fails whatever the
        // value.
        if (use_silicon_id)
            match = info.silicon_id && byte_at(info.memory_id_index, info.memory_id);
        else
            match = !info.silicon_id && byte_at(info.memory_id_index, info.memory_id) &&
                    (info.memory_type_index == 0xFF || byte_at(info.memory_type_index, info.memory_type)) &&
                    byte_at(info.mfc_id_index, info.mfc_id);
        if (match)
        {
            m_device_to_flash_map[device] = i;
            pgmio_debug_print(use_silicon_id ? "Found Device %d silicon id at index %d"
                                             : "Found Device %d device id at index %d",
                              int(device + 1), int(i));
            return true;
        }
    }
    return false;
}

// A caller that can meet an unmapped device passes allow_invalid and tests for INVALID_DWORD;
// otherwise such a device fails the assertion.
unsigned long PGMIO_FLASH_MANAGER::get_flash_mapping_index(unsigned long device, bool allow_invalid) const
{
    PGMIO_ASSERT(m_device_to_flash_map != nullptr && device < m_device_count);
    const std::uint32_t index = m_device_to_flash_map[device];
    if (index == INVALID_DWORD)
    {
        PGMIO_ASSERT(allow_invalid);
        return INVALID_DWORD;
    }
    return index;
}

// Sets the record without an id match. The index must be checked here, because mapped_record tests
// it against INVALID_DWORD alone.
void PGMIO_FLASH_MANAGER::set_flash_mapping_index(unsigned long device, unsigned long index)
{
    PGMIO_ASSERT(m_device_to_flash_map != nullptr && device < m_device_count && m_flash_database != nullptr &&
                 m_flash_count > 0 && index < m_flash_count);
    m_device_to_flash_map[device] = std::uint32_t(index);
}

// The device must have been mapped first, by id or by index. The reference lasts as long as the
// database array does.
const PGMIO_SFL_FLASH_INFO& PGMIO_FLASH_MANAGER::mapped_record(unsigned long device) const
{
    PGMIO_ASSERT(m_device_to_flash_map != nullptr && device < m_device_count && m_flash_database != nullptr &&
                 m_flash_count > 0);
    const std::uint32_t index = m_device_to_flash_map[device];
    PGMIO_ASSERT(index != INVALID_DWORD);
    return m_flash_database[index];
}

// With (bool, half_size) this defines sfl_get_half_size, which returns a copy of half_size from
// the device's record. The type should match the member's, since a narrower number type would cut
// the value.
#define PGMIO_SFL_GETTER(type, name) \
    type PGMIO_FLASH_MANAGER::sfl_get_##name(unsigned long device) const { return mapped_record(device).name; }

PGMIO_SFL_GETTER(std::string, manufacturer_name)
PGMIO_SFL_GETTER(std::string, device_name)
PGMIO_SFL_GETTER(bool, silicon_id)
PGMIO_SFL_GETTER(std::uint8_t, memory_id)
PGMIO_SFL_GETTER(std::uint8_t, memory_id_index)
PGMIO_SFL_GETTER(std::uint8_t, memory_type)
PGMIO_SFL_GETTER(std::uint8_t, memory_type_index)
PGMIO_SFL_GETTER(std::uint8_t, mfc_id)
PGMIO_SFL_GETTER(std::uint8_t, mfc_id_index)
PGMIO_SFL_GETTER(std::uint8_t, dovrel_id)
PGMIO_SFL_GETTER(bool, default_dev)
PGMIO_SFL_GETTER(std::string, ini)
PGMIO_SFL_GETTER(bool, extended_mode)
PGMIO_SFL_GETTER(bool, micron_flow)
PGMIO_SFL_GETTER(bool, spansion_flow)
PGMIO_SFL_GETTER(bool, startup_protected)
PGMIO_SFL_GETTER(bool, aai_mode)
PGMIO_SFL_GETTER(bool, flag_status)
PGMIO_SFL_GETTER(std::uint8_t, die_count)
PGMIO_SFL_GETTER(std::uint32_t, device_bit_size)
PGMIO_SFL_GETTER(std::uint32_t, device_sector_byte)
PGMIO_SFL_GETTER(bool, half_size)
PGMIO_SFL_GETTER(bool, byte4_addressing)
PGMIO_SFL_GETTER(std::uint32_t, bulk_erase_time)
PGMIO_SFL_GETTER(std::uint32_t, sec_erase_time)
PGMIO_SFL_GETTER(std::uint32_t, program_utime)
PGMIO_SFL_GETTER(std::uint8_t, protection_mask)
PGMIO_SFL_GETTER(std::uint8_t, protection_value)
PGMIO_SFL_GETTER(std::uint8_t, unprotect_value)
PGMIO_SFL_GETTER(std::uint8_t, protection_division)
PGMIO_SFL_GETTER(std::uint8_t, bottom_value)

#undef PGMIO_SFL_GETTER

std::uint32_t PGMIO_FLASH_MANAGER::sfl_get_chain_longest_program_utime() const
{
    // Unmapped devices are skipped, because mapped_record asserts on them: times of 700 and 1500
    // plus one unmapped device give 1500.
    PGMIO_ASSERT(m_device_count > 0);
    bool found = false;
    std::uint32_t longest = 0;
    for (std::uint32_t device = 0; device < m_device_count; ++device)
    {
        if (get_flash_mapping_index(device, true) == INVALID_DWORD)
            continue;
        longest = std::max(longest, mapped_record(device).program_utime);
        found = true;
    }
    // found is kept apart from longest, because a mapped record may hold a time of 0; at least one
    // device must be mapped.
    PGMIO_ASSERT(found);
    return longest;
}
