// The device-information database: the field table, the reader of the database file, the
// lookups and the debug print.
#include "pgmio_dev_info_manager.h"

#include "dstr_enums.h"
#include "fio.h"
#include "gen.h"
#include "gristowe.h"
#include "pgmio_dev_info_fields.h"
#include "suite_file_read.h"
#include "vessick_internal_error.h"
#include "pgmio_msg.h"
#include "pgmio_payload_reader.h"
#include "suite_path_walk.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <sstream>

// The stringised name gives the key and the same token picks the member, so key and member can't
// drift apart. The variant alternative comes from the member's declared type, not from the source
// argument, so DEVID_ENUM, DWORD and ENUM entries all hold a pointer to a 32-bit member.
#define PGMIO_DEV_INFO_FIELD_ENTRY(name, source) {#name, PGMIO_DEV_INFO_SRC_##source, &PGMIO_DEVICE_INFO::name}

// The order here is the byte order of each record: parse_database reads the fields in this
// sequence with no names in the payload to match on. Moving an entry makes existing files
// unreadable or, between fields of the same type, silently swaps their values. The first four must
// stay the identifying fields, because print_database handles them by name and starts its loop at
// index 4.
const PGMIO_DEV_INFO_FIELD PGMIO_DEV_INFO_FIELDS[PGMIO_DEV_INFO_MANAGER::TOTAL_DEVICE_DATABASE_MEMBER] = {
    PGMIO_DEV_INFO_FIELD_ENTRY(family, DEVID_ENUM),
    PGMIO_DEV_INFO_FIELD_ENTRY(pcf, DEVID_STR),
    PGMIO_DEV_INFO_FIELD_ENTRY(device, DEVID_ENUM),
    PGMIO_DEV_INFO_FIELD_ENTRY(part, DEVID_ENUM),
    PGMIO_DEV_INFO_FIELD_ENTRY(skip_pof_bitstream_conversion, BOOL),
    PGMIO_DEV_INFO_FIELD_ENTRY(no_flash_option_for_unvm, BOOL),
    PGMIO_DEV_INFO_FIELD_ENTRY(ini_fbgen_flow, BOOL),
    PGMIO_DEV_INFO_FIELD_ENTRY(support_legacy_f2p, BOOL),
    PGMIO_DEV_INFO_FIELD_ENTRY(support_ba_flow, BOOL),
    PGMIO_DEV_INFO_FIELD_ENTRY(support_ob, BOOL),
    PGMIO_DEV_INFO_FIELD_ENTRY(support_download_mode, BOOL),
    PGMIO_DEV_INFO_FIELD_ENTRY(support_sld, BOOL),
    PGMIO_DEV_INFO_FIELD_ENTRY(support_asc, BOOL),
    PGMIO_DEV_INFO_FIELD_ENTRY(support_asc_ini, STL_STRING),
    PGMIO_DEV_INFO_FIELD_ENTRY(support_remote_local_update, BOOL),
    PGMIO_DEV_INFO_FIELD_ENTRY(need_brannow_padding_mask, BOOL),
    PGMIO_DEV_INFO_FIELD_ENTRY(support_aes_wo_ini, BOOL),
    PGMIO_DEV_INFO_FIELD_ENTRY(unsupported_by_zpd2, BOOL),
    PGMIO_DEV_INFO_FIELD_ENTRY(unsupported_by_brannow, BOOL),
    PGMIO_DEV_INFO_FIELD_ENTRY(allow_partial_frame, BOOL),
    PGMIO_DEV_INFO_FIELD_ENTRY(jtag_program_initialize_in_rti, BOOL),
    PGMIO_DEV_INFO_FIELD_ENTRY(issue_apf_disengage, BOOL),
    PGMIO_DEV_INFO_FIELD_ENTRY(jtag_program_initialize_microsec, DWORD),
    PGMIO_DEV_INFO_FIELD_ENTRY(jtag_configuration_prepad_bits, DWORD),
    PGMIO_DEV_INFO_FIELD_ENTRY(jtag_program_startup_tck, DWORD),
    PGMIO_DEV_INFO_FIELD_ENTRY(aes_n_fuse_bits, DWORD),
    PGMIO_DEV_INFO_FIELD_ENTRY(aes_fuse_bit_location, DWORD),
    PGMIO_DEV_INFO_FIELD_ENTRY(aes_n_nv_key_bits, DWORD),
    PGMIO_DEV_INFO_FIELD_ENTRY(aes_n_v_key_bits, DWORD),
    PGMIO_DEV_INFO_FIELD_ENTRY(aes_n_verify_bits, DWORD),
    PGMIO_DEV_INFO_FIELD_ENTRY(n_iv_bits, DWORD),
    PGMIO_DEV_INFO_FIELD_ENTRY(ekp_alg_family, ENUM),
    PGMIO_DEV_INFO_FIELD_ENTRY(ps_cmp_dclk_ratio, BYTE),
    PGMIO_DEV_INFO_FIELD_ENTRY(fpp_cmp_dclk_ratio, BYTE),
    PGMIO_DEV_INFO_FIELD_ENTRY(fppx16_cmp_dclk_ratio, BYTE),
    PGMIO_DEV_INFO_FIELD_ENTRY(fppx32_cmp_dclk_ratio, BYTE),
    PGMIO_DEV_INFO_FIELD_ENTRY(cmp_fbgen_start_block, ENUM),
    PGMIO_DEV_INFO_FIELD_ENTRY(cmp_fbgen_end_block, ENUM),
    PGMIO_DEV_INFO_FIELD_ENTRY(cmp_end_padding_alignement, DWORD),
    PGMIO_DEV_INFO_FIELD_ENTRY(cmp_end_pad_with_one, BOOL),
    PGMIO_DEV_INFO_FIELD_ENTRY(support_prpof, BOOL),
    PGMIO_DEV_INFO_FIELD_ENTRY(need_factory_instr, BOOL),
    PGMIO_DEV_INFO_FIELD_ENTRY(need_config_io_instr, BOOL),
    PGMIO_DEV_INFO_FIELD_ENTRY(n_tck_ticks_after_config_io, DWORD),
    PGMIO_DEV_INFO_FIELD_ENTRY(advanced_family, BOOL),
    PGMIO_DEV_INFO_FIELD_ENTRY(as_cb_hold_time_issue, BOOL),
    PGMIO_DEV_INFO_FIELD_ENTRY(as_cb_4byte_addressing, BOOL),
    PGMIO_DEV_INFO_FIELD_ENTRY(as_read_in_two_steps, BOOL),
    PGMIO_DEV_INFO_FIELD_ENTRY(as_second_offset_addr, DWORD),
    PGMIO_DEV_INFO_FIELD_ENTRY(asx1_second_offset_extra_bytes, DWORD),
    PGMIO_DEV_INFO_FIELD_ENTRY(asx4_second_offset_extra_bytes, DWORD),
    PGMIO_DEV_INFO_FIELD_ENTRY(asc_dummy_cycle, BYTE),
    PGMIO_DEV_INFO_FIELD_ENTRY(spi_dummy_clk_x1_128mb, BYTE),
    PGMIO_DEV_INFO_FIELD_ENTRY(spi_dummy_clk_x1_256mb, BYTE),
    PGMIO_DEV_INFO_FIELD_ENTRY(spi_dummy_clk_x4_128mb, BYTE),
    PGMIO_DEV_INFO_FIELD_ENTRY(spi_dummy_clk_x4_256mb, BYTE),
    PGMIO_DEV_INFO_FIELD_ENTRY(supported_max_cascaded_asc_count, DWORD),
    PGMIO_DEV_INFO_FIELD_ENTRY(as_minimum_flash_density, DWORD),
    PGMIO_DEV_INFO_FIELD_ENTRY(skip_fbgen, BOOL),
    PGMIO_DEV_INFO_FIELD_ENTRY(cfg_dev, STL_STRING),
    PGMIO_DEV_INFO_FIELD_ENTRY(cvp_post_iocsr_padding_cbws, DWORD),
    PGMIO_DEV_INFO_FIELD_ENTRY(hps_post_iocsr_padding_cbws, DWORD),
    PGMIO_DEV_INFO_FIELD_ENTRY(cvp_pre_core_padding_cbws, DWORD),
    PGMIO_DEV_INFO_FIELD_ENTRY(cvp_pre_cmp_core_padding_cbws, DWORD),
    PGMIO_DEV_INFO_FIELD_ENTRY(cvp_pre_enc_core_padding_cbws, DWORD),
    PGMIO_DEV_INFO_FIELD_ENTRY(fbgen_cvp_core_start_block, ENUM),
    PGMIO_DEV_INFO_FIELD_ENTRY(fbgen_hps_core_start_block, ENUM),
    PGMIO_DEV_INFO_FIELD_ENTRY(support_ru_cvp, BOOL),
    PGMIO_DEV_INFO_FIELD_ENTRY(support_fi, BOOL),
    PGMIO_DEV_INFO_FIELD_ENTRY(fi_program_twice, BOOL),
    PGMIO_DEV_INFO_FIELD_ENTRY(use_sdm, BOOL),
    PGMIO_DEV_INFO_FIELD_ENTRY(flash_width_bits, DWORD),
    PGMIO_DEV_INFO_FIELD_ENTRY(default_prog_mode, ENUM),
    PGMIO_DEV_INFO_FIELD_ENTRY(dummy_string, STL_STRING),
    PGMIO_DEV_INFO_FIELD_ENTRY(dummy_byte, BYTE),
    PGMIO_DEV_INFO_FIELD_ENTRY(dummy_word, WORD),
    PGMIO_DEV_INFO_FIELD_ENTRY(dummy_dword, DWORD),
    PGMIO_DEV_INFO_FIELD_ENTRY(dummy_bool, BOOL),
};

#undef PGMIO_DEV_INFO_FIELD_ENTRY

// Maps each enumerator to a string literal, so the result has static lifetime and the caller never
// frees it.
const char* pgmio_dev_info_source_name(PGMIO_DEV_INFO_SOURCE source)
{
    // There is no default label, which lets a compiler warn when a new enumerator lacks a case. A
    // value outside the enumeration falls out of the switch to the internal error below.
    switch (source)
    {
    case PGMIO_DEV_INFO_SRC_DEVID_ENUM: return "DEVID_ENUM";
    case PGMIO_DEV_INFO_SRC_DEVID_STR: return "DEVID_STR";
    case PGMIO_DEV_INFO_SRC_STL_STRING: return "STL_STRING";
    // The only lower-case name, so the text can't be derived from the enumerator's suffix BOOL.
    case PGMIO_DEV_INFO_SRC_BOOL: return "bool";
    case PGMIO_DEV_INFO_SRC_BYTE: return "BYTE";
    case PGMIO_DEV_INFO_SRC_WORD: return "WORD";
    case PGMIO_DEV_INFO_SRC_DWORD: return "DWORD";
    case PGMIO_DEV_INFO_SRC_ENUM: return "ENUM";
    }
    PGMIO_INTERNAL_ERROR("unknown source type");
}

namespace
{
// Bytes of a value after its code byte; strings count their length byte.
std::size_t pgmio_dev_info_value_size(const PGMIO_DEV_INFO_FIELD& field, const PGMIO_DEVICE_INFO& record)
{
    // The visit picks the branch from the member type held in the field. A string "AB" counts 3
    // bytes, one for its length and two for its text; the code byte ahead of it is added by
    // pgmio_dev_info_record_size.
    return std::visit(
        [&](auto member) -> std::size_t {
            using T = std::remove_cvref_t<decltype(record.*member)>;
            if constexpr (std::is_same_v<T, std::string>)
                return 1 + (record.*member).size();
            else if constexpr (std::is_same_v<T, bool>)
                return 1;
            else
                return sizeof(T);
        },
        field.member);
}
}  // namespace

std::size_t pgmio_dev_info_record_size(const PGMIO_DEVICE_INFO& record)
{
    // One code byte for each of the 78 fields plus the four bytes of "END1", which makes 82 before
    // any value is counted.
    std::size_t size = PGMIO_DEV_INFO_MANAGER::TOTAL_DEVICE_DATABASE_MEMBER + 4;
    for (const PGMIO_DEV_INFO_FIELD& field : PGMIO_DEV_INFO_FIELDS)
        size += pgmio_dev_info_value_size(field, record);
    return size;
}

std::size_t pgmio_dev_info_max_record_size()
{
    // Every value at its widest: 257 bytes of codes, values and "END1", plus four strings
    // of the longest length.
    PGMIO_DEVICE_INFO empty;
    // Empty strings already count their length bytes, so only the text is added: 257 + 4 * 255 =
    // 1277. The 4 stands for pcf, support_asc_ini, cfg_dev and dummy_string; a further string
    // field in the table must raise it, or valid large files could exceed the size limits built on
    // this result.
    return pgmio_dev_info_record_size(empty) + 4 * PGMIO_DEV_INFO_MAX_STRING;
}

namespace
{
// Reads the payload front to back; any read past the end, or a failed check, leaves it
// failed for good.
class PGMIO_DEV_INFO_READER : public PGMIO_PAYLOAD_READER
{
public:
    using PGMIO_PAYLOAD_READER::PGMIO_PAYLOAD_READER;

    // One value of a field, by the codes the field takes.
    void value(const PGMIO_DEV_INFO_FIELD& field, PGMIO_DEVICE_INFO& record)
    {
        // The code byte precedes every value. A wrong code marks the reader failed but does not
        // stop this call, so the record may receive meaningless data; parse_database discards all
        // records once the reader is no longer ok.
        const std::uint8_t code = u8();
        std::visit(
            [&](auto member) {
                using T = std::remove_cvref_t<decltype(record.*member)>;
                if constexpr (std::is_same_v<T, std::string>)
                {
                    // Either string code is accepted for any string field, since the check goes by
                    // member type and does not consult field.source.
                    if (code != PGMIO_MANAGER_DEVID_STR && code != PGMIO_MANAGER_STRING)
                        fail();
                    // The length is a single byte, which is what limits a string to 255 bytes. It
                    // must be read before the text it measures.
                    const std::size_t n = u8();
                    record.*member = text(n);
                }
                else if constexpr (std::is_same_v<T, bool>)
                {
                    const std::uint8_t b = u8();
                    // Only 0 and 1 are valid; a byte such as 2 fails the read instead of being
                    // taken as true.
                    if (code != PGMIO_MANAGER_BOOL || b > 1)
                        fail();
                    record.*member = b != 0;
                }
                else if constexpr (std::is_same_v<T, std::uint8_t>)
                {
                    if (code != PGMIO_MANAGER_BYTE)
                        fail();
                    record.*member = u8();
                }
                else if constexpr (std::is_same_v<T, std::uint16_t>)
                {
                    if (code != PGMIO_MANAGER_WORD)
                        fail();
                    record.*member = u16();
                }
                else
                {
                    // Device ids, plain numbers and enumerations share the 32-bit member type, so
                    // any of their three codes passes here. Range checks on the ids follow in
                    // parse_database, once the record is complete.
                    if (code != PGMIO_MANAGER_DEVID_ENUM && code != PGMIO_MANAGER_DWORD && code != PGMIO_MANAGER_ENUM)
                        fail();
                    record.*member = u32();
                }
            },
            field.member);
    }
};

// Reports content that was read but does not hold together, while open and read failures get the
// file I/O message instead. The unique_ptr frees the message after it is posted. Returning void
// lets callers write it as their return expression.
void pgmio_dev_info_post_corrupted(const std::string& path)
{
    std::unique_ptr<MSG_E> message(msg_EPGMIO_CRC_ERROR(path));
    message->post();
}

// The file's fixed parts: magic, identifier, payload size, and the two closing zero bytes.
constexpr std::size_t PGMIO_DEV_INFO_HEADER_SIZE = 8 + 32 + 4;
// Together with the 44-byte header this leaves file_size - 46 bytes for the compressed payload.
constexpr std::size_t PGMIO_DEV_INFO_TRAILER_SIZE = 2;

// The last database file that read whole and good, byte for byte, with what it gave.  A
// catalogue makes a reading manager for every device it describes, and each would inflate and
// parse the same bytes again; a manager that reads the same bytes takes a copy instead.  Never
// destroyed, so that a manager made while the process ends still finds it.
struct PGMIO_DEV_INFO_LAST_READ
{
    // Guards every other member; both the comparison and the copying, in either direction, happen
    // under it.
    std::mutex mutex;
    // Empty until the first good read. It can't match by accident then, because a file reaches the
    // comparison only when it is longer than 46 bytes.
    std::vector<unsigned char> file;
    std::uint32_t version = 0;
    std::uint32_t device_count = 0;
    std::uint32_t type_count = 0;
    // Payload bytes ahead of the three lookup tables, not the size of a CSV file.
    std::uint32_t csv_memory_size = 0;
    // Copied out for each manager, since a manager deletes its own array.
    std::vector<PGMIO_DEVICE_INFO> records;
    std::vector<std::uint32_t> family_table;
    std::vector<std::uint32_t> device_table;
    std::vector<std::uint32_t> part_table;
};

// Gives the one instance that all managers in the process share. The caller takes its mutex before
// touching any member.
PGMIO_DEV_INFO_LAST_READ& pgmio_dev_info_last_read()
{
    // Initialisation of a local static runs once even when two threads arrive together, so
    // creating the object needs no lock of its own.
    static PGMIO_DEV_INFO_LAST_READ* last = new PGMIO_DEV_INFO_LAST_READ();
    return *last;
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction
// ---------------------------------------------------------------------------

PGMIO_DEV_INFO_MANAGER::PGMIO_DEV_INFO_MANAGER(bool generate, unsigned long print_mode)
    : m_version(0), m_device_count(0), m_type_count(0), m_index(NO_RECORD), m_csv_memory_size(0),
      m_device_database(nullptr), m_print_mode(print_mode)
{
    // A reading manager takes its tables whole from the read; the generator fills them entry by
    // entry once the source table and the parts list read good.  Until then they are empty and
    // every lookup answers null.
    if (!generate)
        initialize_device_database(
            FIO_PATH(suite_path_in_folder(gen_get_device_db_fullpath(), "programmer/fandle_info.pcf")));
}

// The pointer is null when the read failed or nothing was ever loaded, and delete[] accepts that.
PGMIO_DEV_INFO_MANAGER::~PGMIO_DEV_INFO_MANAGER()
{
    delete[] m_device_database;
}

// Returns the manager to its empty state so that another parse can run. The print mode is kept.
void PGMIO_DEV_INFO_MANAGER::clear_database()
{
    delete[] m_device_database;
    // parse_database asserts that this pointer is null, so it must be reset and not merely freed.
    m_device_database = nullptr;
    m_version = m_device_count = m_type_count = 0;
    m_index = NO_RECORD;
    // The tables keep their length and only lose their entries, so lookups still index them but
    // find NO_RECORD and answer null.
    std::fill(m_family_table.begin(), m_family_table.end(), NO_RECORD);
    std::fill(m_device_table.begin(), m_device_table.end(), NO_RECORD);
    std::fill(m_part_table.begin(), m_part_table.end(), NO_RECORD);
}

// Bytes of the three lookup tables at the end of the payload. Each has a code byte and a 4-byte
// count, 15 bytes in all, then 4 bytes an entry. The remaining 3180 bytes are 795 entries for the
// family and device tables together, so DEV_FAMILY_MAX plus DEV_DEVICE_MAX must equal 795 for a
// file to parse; a change to either needs a new constant here.
std::uint32_t PGMIO_DEV_INFO_MANAGER::get_table_size()
{
    return 4 * std::uint32_t(DEV_PART_MAX) + 3195;
}

// ---------------------------------------------------------------------------
// Reading
// ---------------------------------------------------------------------------

void PGMIO_DEV_INFO_MANAGER::initialize_device_database(const FIO_PATH& device_file)
{
    const std::string& path = device_file.fullpath();
    // Only a regular file is read: a folder, a FIFO or a device is refused at once.
    SUITE_FILE_ISTREAM input(path);
    if (!input.good())
    {
        std::unique_ptr<MSG_E> message(msg_EPGMIO_FILE_IO_ERROR(path));
        message->post();
        return;
    }

    // The largest file the format can hold: the payload of 68 records at their widest with
    // the tables, stored (zlib's own worst case adds a few bytes per 16 KB block).
    const std::size_t max_payload =
        16 + std::size_t(TOTAL_DATABASE_DEVICE) * pgmio_dev_info_max_record_size() + get_table_size();
    // Compression can enlarge data that does not shrink, so the limit allows a thousandth of the
    // payload plus 64 bytes over its plain size.
    const std::size_t max_file = PGMIO_DEV_INFO_HEADER_SIZE + max_payload + max_payload / 1000 + 64 +
                                 PGMIO_DEV_INFO_TRAILER_SIZE;

    // Measures the file by seeking to its end, then rewinds for the read. tellg gives -1 on
    // failure, which has to be caught before the conversion to an unsigned size turns it into a
    // huge number.
    input.seekg(0, std::ios::end);
    const std::streamoff end = input.tellg();
    input.seekg(0, std::ios::beg);
    if (end < 0)
    {
        std::unique_ptr<MSG_E> message(msg_EPGMIO_FILE_IO_ERROR(path));
        message->post();
        return;
    }
    const std::size_t file_size = std::size_t(end);
    // At least one compressed byte must lie between header and trailer. Checking both bounds
    // before the buffer is allocated keeps an oversized file from claiming memory, and the lower
    // one keeps the fixed offsets used below inside the buffer.
    if (file_size <= PGMIO_DEV_INFO_HEADER_SIZE + PGMIO_DEV_INFO_TRAILER_SIZE || file_size > max_file)
        return pgmio_dev_info_post_corrupted(path);

    std::vector<unsigned char> data(file_size);
    if (!input.read(reinterpret_cast<char*>(data.data()), std::streamsize(file_size)))
    {
        std::unique_ptr<MSG_E> message(msg_EPGMIO_FILE_IO_ERROR(path));
        message->post();
        return;
    }

    // The array holds 32 hex digits and a terminator; the file stores the digits alone, so the
    // comparison covers 32 bytes.
    static_assert(sizeof(PGMIO_DEV_INFO_CSV_MD5) == 33);
    // The stored MD5 must equal the one built into the program, so a file generated from a
    // different CSV is reported as corrupted even when it is intact.
    const bool header_ok = std::memcmp(data.data(), "PGMIO_DM", 8) == 0 &&
                           std::memcmp(data.data() + 8, PGMIO_DEV_INFO_CSV_MD5, 32) == 0 &&
                           data[file_size - 2] == 0 && data[file_size - 1] == 0;
    // Bytes 40 to 43 hold the size, lowest byte first. Building it by shifts gives the same result
    // on any host: 00 10 01 00 reads as 0x00011000, or 69632.
    const std::uint32_t payload_size = std::uint32_t(data[40]) | (std::uint32_t(data[41]) << 8) |
                                       (std::uint32_t(data[42]) << 16) | (std::uint32_t(data[43]) << 24);
    // The payload must be larger than its tables, or the subtraction that gives m_csv_memory_size
    // would wrap or leave no room for records. The upper bound limits what decompress_data
    // allocates.
    if (!header_ok || payload_size <= get_table_size() || payload_size > max_payload)
        return pgmio_dev_info_post_corrupted(path);

    PGMIO_DEV_INFO_LAST_READ& last = pgmio_dev_info_last_read();
    {
        std::lock_guard<std::mutex> lock(last.mutex);
        // Compares the whole file, not just its header, so a file changed on disk between two
        // reads is parsed afresh.
        if (last.file == data)
        {
            m_version = last.version;
            m_device_count = last.device_count;
            m_type_count = last.type_count;
            m_csv_memory_size = last.csv_memory_size;
            m_family_table = last.family_table;
            m_device_table = last.device_table;
            m_part_table = last.part_table;
            // The manager needs an array of its own, because its destructor deletes it while the
            // shared copy lives on.
            m_device_database = new PGMIO_DEVICE_INFO[last.records.size()];
            std::copy(last.records.begin(), last.records.end(), m_device_database);
            // A manager served from the shared copy skips parse_database, which would otherwise do
            // the printing.
            print_records();
            return;
        }
    }

    // Runs without the lock, so several threads may inflate the same file at once; each then
    // stores an equal result.
    std::unique_ptr<unsigned char[]> payload(
        decompress_data(data.data() + PGMIO_DEV_INFO_HEADER_SIZE,
                        file_size - PGMIO_DEV_INFO_HEADER_SIZE - PGMIO_DEV_INFO_TRAILER_SIZE, payload_size));
    if (payload == nullptr)
        return pgmio_dev_info_post_corrupted(path);

    // Has to be set before the parse, which checks that the records end exactly at this offset.
    m_csv_memory_size = payload_size - get_table_size();
    if (!parse_database(payload.get(), payload_size, false))
        return pgmio_dev_info_post_corrupted(path);

    // Reached only after a complete parse, so a bad file never displaces the last good one.
    std::lock_guard<std::mutex> lock(last.mutex);
    // The swap hands over the file bytes without copying them; data is not used again afterwards.
    last.file.swap(data);
    last.version = m_version;
    last.device_count = m_device_count;
    last.type_count = m_type_count;
    last.csv_memory_size = m_csv_memory_size;
    last.records.assign(m_device_database, m_device_database + m_device_count);
    last.family_table = m_family_table;
    last.device_table = m_device_table;
    last.part_table = m_part_table;
}

// Inflates size bytes into a new buffer of exactly expected bytes. The caller owns the result and
// must free it with delete[]; null means empty input, a zlib error or a wrong length.
unsigned char* PGMIO_DEV_INFO_MANAGER::decompress_data(const unsigned char* data, std::size_t size,
                                                       std::size_t expected)
{
    if (size == 0 || expected == 0)
        return nullptr;
    std::unique_ptr<unsigned char[]> out(new unsigned char[expected]);
    // Goes in as the room available and comes back as the bytes written. A stream that ends early
    // still succeeds in zlib, hence the comparison with expected.
    unsigned long out_size = expected;
    if (zlib_uncompress(out.get(), &out_size, data, size) != ZLIB_OK || out_size != expected)
        return nullptr;
    return out.release();
}

// Reads the payload in order: three counts, the records, "END2", then the tables. Records and
// tables go into locals and reach the members only when everything has passed, so a false return
// leaves the existing ones untouched. With generating set it stops after the records, and neither
// reads the tables nor prints.
bool PGMIO_DEV_INFO_MANAGER::parse_database(const unsigned char* data, std::size_t size, bool generating)
{
    PGMIO_ASSERT(m_device_database == NULL);
    PGMIO_DEV_INFO_READER reader(data, size);
    const std::uint32_t version = reader.u32();
    const std::uint32_t device_count = reader.u32();
    const std::uint32_t type_count = reader.u32();
    // Both counts must equal the built-in constants. The rest of the class relies on this when it
    // loops up to TOTAL_DATABASE_DEVICE over m_device_database.
    if (!reader.ok() || version != 1 || device_count != TOTAL_DATABASE_DEVICE ||
        type_count != TOTAL_DEVICE_DATABASE_MEMBER)
        return false;

    // Owned here until the end, so each early return frees the records.
    std::unique_ptr<PGMIO_DEVICE_INFO[]> records(new PGMIO_DEVICE_INFO[device_count]);
    for (std::uint32_t r = 0; r < device_count && reader.ok(); ++r)
    {
        PGMIO_DEVICE_INFO& record = records[r];
        for (const PGMIO_DEV_INFO_FIELD& field : PGMIO_DEV_INFO_FIELDS)
            reader.value(field, record);
        reader.expect("END1");
        // Keeps the ids inside their enumerations and cfg_dev to 16 characters, tighter than the
        // 255 the length byte would allow. The failure ends the loop through reader.ok().
        if (record.family >= std::uint32_t(DEV_FAMILY_MAX) || record.device >= std::uint32_t(DEV_DEVICE_MAX) ||
            record.part >= std::uint32_t(DEV_PART_MAX) || record.cfg_dev.size() > 16)
            reader.fail();
    }
    // A reader that failed in the loop stays failed, so this one test covers all the records.
    reader.expect("END2");
    if (!reader.ok())
        return false;

    if (!generating)
    {
        // The records must fill exactly the part of the payload ahead of the tables; otherwise the
        // size in the header and the contents disagree.
        if (reader.index() != m_csv_memory_size)
            return false;
        // Read into tables of their own, kept only when all three are good.
        std::vector<std::uint32_t> family_table(static_cast<std::size_t>(DEV_FAMILY_MAX));
        std::vector<std::uint32_t> device_table(static_cast<std::size_t>(DEV_DEVICE_MAX));
        std::vector<std::uint32_t> part_table(static_cast<std::size_t>(DEV_PART_MAX));
        struct TABLE
        {
            std::uint8_t code;
            std::vector<std::uint32_t>* entries;
        };
        const TABLE tables[] = {{PGMIO_MANAGER_FAMILY_TBL, &family_table},
                                {PGMIO_MANAGER_DEVICE_TBL, &device_table},
                                {PGMIO_MANAGER_PART_TBL, &part_table}};
        for (const TABLE& table : tables)
        {
            // The order of the operands matters, as each call consumes bytes: first the code, then
            // the count. The count must equal the enumeration's size, so that an id can index the
            // table directly.
            if (reader.u8() != table.code || reader.u32() != table.entries->size())
                return false;
            for (std::uint32_t& entry : *table.entries)
            {
                entry = reader.u32();
                // An entry is either NO_RECORD or the index of an existing record, which is why
                // the lookups need no further check on what they find here.
                if (entry != NO_RECORD && entry >= device_count)
                    reader.fail();
            }
        }
        // Nothing may follow the tables.
        if (!reader.ok() || reader.index() != size)
            return false;
        // From here on the tables have their full length, as print_records requires when it
        // indexes them by id.
        m_family_table.swap(family_table);
        m_device_table.swap(device_table);
        m_part_table.swap(part_table);
    }

    m_version = version;
    m_device_count = device_count;
    m_type_count = type_count;
    // Ownership passes to the raw member, which the destructor and clear_database free with
    // delete[].
    m_device_database = records.release();
    // Must follow the assignment above, because print_records returns at once while the database
    // pointer is null. It also needs the tables, which are not read when generating.
    if (!generating)
        print_records();
    return true;
}

// ---------------------------------------------------------------------------
// Lookups
// ---------------------------------------------------------------------------

PGMIO_DEVICE_INFO* PGMIO_DEV_INFO_MANAGER::get_db_by_family(DEV_FAMILY_ENUM family)
{
    // The cast turns a negative value into a large one, so a single comparison rejects both ends.
    if (static_cast<unsigned>(family) >= unsigned(DEV_FAMILY_MAX))
        PGMIO_INTERNAL_ERROR("family < DEV_FAMILY_MAX");
    // The size test covers a manager whose tables are still empty, for instance after a failed
    // read; it answers null instead of indexing past the end.
    m_index = std::size_t(family) < m_family_table.size() ? m_family_table[std::size_t(family)] : NO_RECORD;
    return m_index == NO_RECORD ? nullptr : copy_database();
}

PGMIO_DEVICE_INFO* PGMIO_DEV_INFO_MANAGER::get_db_by_device(DEV_DEVICE_ENUM device)
{
    if (static_cast<unsigned>(device) >= unsigned(DEV_DEVICE_MAX))
        PGMIO_INTERNAL_ERROR("device < DEV_DEVICE_MAX");
    m_index = std::size_t(device) < m_device_table.size() ? m_device_table[std::size_t(device)] : NO_RECORD;
    return m_index == NO_RECORD ? nullptr : copy_database();
}

PGMIO_DEVICE_INFO* PGMIO_DEV_INFO_MANAGER::get_db_by_part(int part)
{
    // The part is a plain int here and not an enumeration, so the negative case is tested by
    // itself.
    if (part < 0 || part >= DEV_PART_MAX)
        PGMIO_INTERNAL_ERROR("part < DEV_PART_MAX");
    m_index = std::size_t(part) < m_part_table.size() ? m_part_table[std::size_t(part)] : NO_RECORD;
    return m_index == NO_RECORD ? nullptr : copy_database();
}

// Copies the record that m_index points at, so it may be called only after a lookup has set it to
// something other than NO_RECORD.
PGMIO_DEVICE_INFO* PGMIO_DEV_INFO_MANAGER::copy_database() const
{
    PGMIO_ASSERT(m_index < TOTAL_DATABASE_DEVICE);
    PGMIO_ASSERT(m_device_database != NULL);
    return new PGMIO_DEVICE_INFO(m_device_database[m_index]);
}

// Scans the records themselves instead of the family table, so it works before the tables are
// filled. It returns only whether a match exists and leaves its position in m_index. Unlike
// get_db_by_family it demands a loaded database, and the invalid id is an error unless
// allow_invalid is set.
bool PGMIO_DEV_INFO_MANAGER::search_family(std::uint32_t family, bool allow_invalid)
{
    // Cleared ahead of the check, so a rejected call can't leave the index of an earlier search
    // behind.
    m_index = NO_RECORD;
    if (!(m_device_database != NULL && family < std::uint32_t(DEV_FAMILY_MAX) &&
          (allow_invalid || family != std::uint32_t(DEV_FAMILY_INVALID))))
        PGMIO_INTERNAL_ERROR("m_device_database != NULL && family < DEV_FAMILY_MAX && (allow_invalid || family != "
                             "DEV_FAMILY_INVALID)");
    return search_record(&PGMIO_DEVICE_INFO::family, family);
}

bool PGMIO_DEV_INFO_MANAGER::search_device(std::uint32_t device, bool allow_invalid)
{
    m_index = NO_RECORD;
    if (!(m_device_database != NULL && device < std::uint32_t(DEV_DEVICE_MAX) &&
          (allow_invalid || device != std::uint32_t(DEV_DEVICE_INVALID))))
        PGMIO_INTERNAL_ERROR("m_device_database != NULL && device < DEV_DEVICE_MAX && (allow_invalid || device != "
                             "DEV_DEVICE_INVALID)");
    return search_record(&PGMIO_DEVICE_INFO::device, device);
}

bool PGMIO_DEV_INFO_MANAGER::search_part(std::uint32_t part, bool allow_invalid)
{
    m_index = NO_RECORD;
    if (!(m_device_database != NULL && part < std::uint32_t(DEV_PART_MAX) &&
          (allow_invalid || part != std::uint32_t(DEV_PART_INVALID))))
        PGMIO_INTERNAL_ERROR("m_device_database != NULL && part < DEV_PART_MAX && (allow_invalid || part != "
                             "DEV_PART_INVALID)");
    return search_record(&PGMIO_DEVICE_INFO::part, part);
}

// Takes the id field as a member pointer, so one loop serves family, device and part. When several
// records carry the same value, the first in file order wins; with no match m_index stays
// NO_RECORD.
bool PGMIO_DEV_INFO_MANAGER::search_record(std::uint32_t PGMIO_DEVICE_INFO::*id, std::uint32_t value)
{
    m_index = NO_RECORD;
    for (std::uint32_t i = 0; i < TOTAL_DATABASE_DEVICE; ++i)
    {
        if (m_device_database[i].*id == value)
        {
            m_index = i;
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------
// Debug print
// ---------------------------------------------------------------------------

std::string PGMIO_DEV_INFO_MANAGER::convert_id_enum_to_string(const std::string& type_name, std::uint32_t id)
{
    if (type_name == "family")
    {
        if (!(id < std::uint32_t(DEV_FAMILY_MAX)))
            PGMIO_INTERNAL_ERROR("id < DWORD(DEV_FAMILY_MAX)");
        if (id == 0)
            return std::string();
        if (id == std::uint32_t(DEV_FAMILY_GENERIC))
            return "GENERIC";
        return dstr_get_debug_string(static_cast<DEV_FAMILY_ENUM>(id));
    }
    if (type_name == "device")
    {
        if (!(id < std::uint32_t(DEV_DEVICE_MAX)))
            PGMIO_INTERNAL_ERROR("id < DWORD(DEV_DEVICE_MAX)");
        // The generic device is the last id below DEV_DEVICE_MAX, so adding a device after it
        // would change which id gets this name.
        if (id == std::uint32_t(DEV_DEVICE_MAX) - 1)
            return "GENERIC";
        if (id == 0)
            return std::string();
        PGMIO_INTERNAL_ERROR("found");
    }
    if (type_name == "part")
    {
        if (!(id < std::uint32_t(DEV_PART_MAX)))
            PGMIO_INTERNAL_ERROR("id < DWORD(DEV_PART_MAX)");
        if (id == std::uint32_t(DEV_PART_GENERIC))
            return "GENERIC";
        // Parts are compared with the named constant and not with 0, since print_records treats
        // part 0 as an id that can have a record.
        if (id == std::uint32_t(DEV_PART_INVALID))
            return std::string();
        PGMIO_INTERNAL_ERROR("found");
    }
    PGMIO_INTERNAL_ERROR_NON_FATAL("Unsupported type name");
    return std::string();
}

void PGMIO_DEV_INFO_MANAGER::print_database(std::uint32_t index, const std::string& label) const
{
    PGMIO_ASSERT(index < TOTAL_DATABASE_DEVICE);
    PGMIO_ASSERT(m_device_database != NULL);
    const PGMIO_DEVICE_INFO& record = m_device_database[index];
    std::ostringstream out;
    out << "Dev Info Manager Debug " << index << "\n\t" << label;
    // A label already says which id led to the record. Without one, the line names the record by
    // its family, pcf, device and part, leaving out those that are empty.
    if (label.empty())
    {
        // Values without a name (a file may hold any) print as numbers.
        auto name = [](const std::string& type_name, std::uint32_t id, std::uint32_t bound) {
            // Tested first, because convert_id_enum_to_string raises an internal error for an id
            // at or above the bound.
            if (id >= bound)
                return std::to_string(id);
            if (type_name == "family")
                return convert_id_enum_to_string(type_name, id);
            // Lets through just the two device ids that have a name; the rest would raise an error
            // there and so print as numbers.
            if (type_name == "device" && (id == 0 || id == std::uint32_t(DEV_DEVICE_MAX) - 1))
                return convert_id_enum_to_string(type_name, id);
            if (type_name == "part" && (id == std::uint32_t(DEV_PART_INVALID) || id == std::uint32_t(DEV_PART_GENERIC)))
                return convert_id_enum_to_string(type_name, id);
            return std::to_string(id);
        };
        const std::string family = name("family", record.family, std::uint32_t(DEV_FAMILY_MAX));
        const std::string device = name("device", record.device, std::uint32_t(DEV_DEVICE_MAX));
        const std::string part = name("part", record.part, std::uint32_t(DEV_PART_MAX));
        if (!family.empty())
            out << "FAMILY : " << family;
        if (!record.pcf.empty())
            out << "PCF : " << record.pcf;
        if (!device.empty())
            out << "DEVICE : " << device;
        if (!part.empty())
            out << "PART : " << part;
    }
    // Skips family, pcf, device and part, the first four fields. With a label they therefore do
    // not appear at all.
    for (std::size_t i = 4; i < TOTAL_DEVICE_DATABASE_MEMBER; ++i)
    {
        out << ' ';
        // Numbers are widened before printing because a std::uint8_t would go out as a character:
        // 65 would show as "A".
        std::visit(
            [&](auto member) {
                using T = std::remove_cvref_t<decltype(record.*member)>;
                if constexpr (std::is_same_v<T, std::string>)
                    out << record.*member;
                else
                    out << std::uint64_t(record.*member);
            },
            PGMIO_DEV_INFO_FIELDS[i].member);
    }
    out << "\n";
    // The record is collected in a string first and then written by a single insertion.
    std::cout << out.str();
}

void PGMIO_DEV_INFO_MANAGER::print_records() const
{
    if (m_device_database == nullptr)
        return;
    // Mode 1 prints each record once in file order. Modes 2 to 4 walk one lookup table by id, so a
    // record shared by several ids prints once for each of them and one that no id refers to is
    // left out. Any other mode prints nothing.
    switch (m_print_mode)
    {
    case 1:
        for (std::uint32_t i = 0; i < TOTAL_DATABASE_DEVICE; ++i)
            print_database(i, std::string());
        break;
    case 2:
        // Starts at 1 because family 0 has no name, and the same holds for devices below.
        for (int f = 1; f < DEV_FAMILY_MAX; ++f)
            if (m_family_table[f] != NO_RECORD)
                print_database(m_family_table[f], f == DEV_FAMILY_GENERIC
                                                      ? std::string("Generic")
                                                      : dstr_get_user_string(static_cast<DEV_FAMILY_ENUM>(f)));
        break;
    case 3:
        for (int d = 1; d < DEV_DEVICE_MAX; ++d)
            if (m_device_table[d] != NO_RECORD)
                print_database(m_device_table[d], d == DEV_DEVICE_MAX - 1
                                                      ? std::string("Generic")
                                                      : dstr_get_user_string(static_cast<DEV_DEVICE_ENUM>(d)));
        break;
    case 4:
        // Starts at 0, unlike the family and device loops, and skips DEV_PART_INVALID by name.
        for (int p = 0; p < DEV_PART_MAX; ++p)
            if (p != DEV_PART_INVALID && m_part_table[p] != NO_RECORD)
                print_database(m_part_table[p], p == DEV_PART_GENERIC ? std::string("Generic")
                                                                       : std::string(dstr_get_user_string(p)));
        break;
    default:
        break;
    }
}
