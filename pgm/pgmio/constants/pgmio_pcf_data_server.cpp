// The constant-database server and the control-file reader.
#include "pgmio_pcf_data_server.h"

#include "pgm_pcf_container_provider.h"
#include "pgmio_msg.h"
#include "pgmio_pcf_entry.h"
#include "pgmio_pcf_info_export.h"
#include "pgmio_pdb_checks.h"
#include "pgmio_debug_print.h"
#include "pgmio_pdb_root.h"
#include "vessick_internal_error.h"

#include "fio.h"
#include "gen.h"
#include "pdb.h"
#include "suite_path_walk.h"

#include <cstddef>
#include <cstring>
#include <istream>
#include <memory>
#include <strings.h>

namespace
{
// The one archive that is open, shared by all the static methods: init_pcf replaces it, while
// end_read, end_write and get_pcf_file_info with `close_after` close it. Two names can't be open
// at the same time, so a write has to be finished before another name is looked up.
std::unique_ptr<PDB_ARCHIVE> s_pcf_db;
// Tells init_pcf how to take an archive that has no entry yet: an error when reading, the normal
// start of a new one when writing. It stays as set until the next begin_read or begin_write.
bool s_pcf_write_mode = false;

// Deletes the sets and then the vector itself; null is accepted. It also serves as the deleter in
// examine_control_bytes, so a partly built list is released the same way.
void pgmio_free_sets(std::vector<PGMIO_PCF_FILE_INFO*>* list)
{
    if (list == nullptr)
        return;
    for (PGMIO_PCF_FILE_INFO* info : *list)
        delete info;
    delete list;
}

// The file `name` of the database's programmer folder, reached through a walk of the database
// folder ("" for a name that would leave it).
std::string pgmio_programmer_file(const std::string& name)
{
    return suite_path_in_folder(gen_get_device_db_fullpath(), "programmer/" + name);
}

// ---------------------------------------------------------------------------
// Control-file layout
// ---------------------------------------------------------------------------

constexpr std::size_t PCF_HEADER_SIZE = 8;
// The header's last word is read at offset 44 and is four bytes long, which gives 48.
constexpr std::size_t PCF_RECORD_HEADER_SIZE = 48;
// The sizes are the distances between entries, not the bytes used: a field is read up to byte 17
// of its 20, and a parameter block uses 4 + 2 * 115 = 234 of its 236.
constexpr std::size_t PCF_FIELD_SIZE = 20;
constexpr std::size_t PCF_PARAMETER_SIZE = 236;
constexpr std::size_t PCF_EXCEPTION_SIZE = 12;
constexpr std::size_t PCF_JEDEC_SIZE = 16;
constexpr unsigned PCF_PARAMETER_WORDS = 115;

// pgmio_read_parameters copies the words into the structure as raw memory starting at `vcc`. These
// checks stop the build if a member is added, removed or padded so that the 115 words no longer
// lie side by side; the last one must start at 4 + 2 * 114 = 232.
static_assert(offsetof(PGMIO_PCF_PARAMETERS, vcc) == 4, "parameter words follow the flags");
static_assert(offsetof(PGMIO_PCF_PARAMETERS, bulk_erase_abort_on_fail) == 4 + 2 * (PCF_PARAMETER_WORDS - 1),
              "the 115 parameter words are contiguous");

// Little-endian reads over the file's bytes; callers check the bounds first.
class PCF_BYTES
{
public:
    // The bytes are not copied, so they must outlive this object. Joining single bytes in the
    // reads below works at odd offsets and on machines of either byte order.
    PCF_BYTES(const unsigned char* data, std::size_t size) : m_data(data), m_size(size) {}
    std::size_t size() const { return m_size; }
    std::uint16_t u16(std::size_t at) const { return std::uint16_t(m_data[at] | (m_data[at + 1] << 8)); }
    std::uint32_t u32(std::size_t at) const
    {
        return std::uint32_t(m_data[at]) | (std::uint32_t(m_data[at + 1]) << 8) | (std::uint32_t(m_data[at + 2]) << 16) |
               (std::uint32_t(m_data[at + 3]) << 24);
    }

private:
    const unsigned char* m_data;
    std::size_t m_size;
};

// One record's extent [begin, end) in the file; a section must lie inside it.
struct PCF_RECORD
{
    std::size_t begin;
    std::size_t end;

    // The absolute offset of a section of `count` entries of `entry_size` bytes, or false.
    bool section(std::uint32_t offset, std::uint64_t count, std::size_t entry_size, std::size_t& at) const
    {
        // An absent section is accepted whatever its offset says. The readers get a count of 0
        // with it and so never use the 0 returned as its position.
        if (count == 0)
        {
            at = 0;
            return true;
        }
        // Offsets count from the start of the record, not of the file. The sums are made in 64
        // bits, so a large offset can't wrap round and appear to lie inside. For a record at 8, an
        // offset of 48 with two 20-byte entries gives 56 to 96, and `end` must be at least 96.
        const std::uint64_t first = std::uint64_t(begin) + offset;
        const std::uint64_t last = first + count * entry_size;
        if (first < begin || last > end)
            return false;
        at = static_cast<std::size_t>(first);
        return true;
    }
};

bool pgmio_read_fields(const PCF_BYTES& in, std::size_t at, unsigned count, PGMIO_PCF_FILE_INFO& info)
{
    // The list is attached to `info` before it is filled, so the entries made so far can be
    // reached from it at every moment. The exception and jedec readers work the same way. The
    // caller must have checked the extent with PCF_RECORD::section.
    auto* list = new std::vector<PGMIO_PCF_FIELD*>();
    info.set_pcf_field_list(list);
    list->reserve(count);
    for (unsigned i = 0; i < count; ++i, at += PCF_FIELD_SIZE)
        list->push_back(new PGMIO_PCF_FIELD(in.u16(at), in.u16(at + 2), in.u16(at + 4), in.u16(at + 6),
                                            in.u32(at + 8), in.u16(at + 12), in.u32(at + 14)));
    return true;
}

void pgmio_read_parameters(const PCF_BYTES& in, std::size_t at, unsigned count, PGMIO_PCF_FILE_INFO& info)
{
    if (count == 0)
        return;
    auto* parameters = new PGMIO_PCF_PARAMETERS[count];
    info.set_parameters(parameters);
    for (unsigned i = 0; i < count; ++i, at += PCF_PARAMETER_SIZE)
    {
        parameters[i].flags = in.u32(at);
        unsigned char* words = reinterpret_cast<unsigned char*>(&parameters[i]) + offsetof(PGMIO_PCF_PARAMETERS, vcc);
        for (unsigned w = 0; w < PCF_PARAMETER_WORDS; ++w)
        {
            // Each word is decoded from little-endian first and then copied in the machine's own
            // order. Word 0 comes from byte 4 and lands in `vcc`; word 114 comes from byte 232 and
            // lands in `bulk_erase_abort_on_fail`.
            const std::uint16_t value = in.u16(at + 4 + 2 * w);
            std::memcpy(words + 2 * w, &value, sizeof(value));
        }
    }
}

void pgmio_read_exceptions(const PCF_BYTES& in, std::size_t at, unsigned count, PGMIO_PCF_FILE_INFO& info)
{
    auto* list = new std::vector<PGMIO_PCF_EXCEP*>();
    info.set_pcf_excep_list(list);
    list->reserve(count);
    for (unsigned i = 0; i < count; ++i, at += PCF_EXCEPTION_SIZE)
        list->push_back(new PGMIO_PCF_EXCEP(in.u16(at), in.u16(at + 2), in.u32(at + 4), in.u32(at + 8)));
}

// The row count takes the third word, as stored databases do; the fourth is not used.
void pgmio_read_jedec(const PCF_BYTES& in, std::size_t at, unsigned count, PGMIO_PCF_FILE_INFO& info)
{
    auto* list = new std::vector<PGMIO_PCF_JEDEC*>();
    info.set_pcf_jedec_list(list);
    list->reserve(count);
    for (unsigned i = 0; i < count; ++i, at += PCF_JEDEC_SIZE)
        list->push_back(
            new PGMIO_PCF_JEDEC(in.u16(at), in.u16(at + 2), in.u16(at + 4), in.u16(at + 4), in.u32(at + 8), in.u32(at + 12)));
}

// Returns a new[] array that passes to the caller, or null for a count of 0, so users of the
// sequence and the SID values must go by the length and not by the pointer.
std::uint16_t* pgmio_read_words(const PCF_BYTES& in, std::size_t at, std::size_t count)
{
    if (count == 0)
        return nullptr;
    auto* words = new std::uint16_t[count];
    for (std::size_t i = 0; i < count; ++i)
        words[i] = in.u16(at + 2 * i);
    return words;
}

// Reads the file's bytes from offset 0; false when it holds more than MAX_CONTROL_FILE_SIZE.
bool pgmio_read_all(FIO_BIN_IFILE& file, std::vector<unsigned char>& bytes)
{
    // The header check has moved the position, and the offsets in the records need the whole file,
    // so reading starts again at 0.
    if (!file.seek(0) || file.get_stream() == nullptr)
        return false;
    std::istream& in = *file.get_stream();
    // Read through a small buffer, so that a small file costs no more than its size.
    char chunk[16 * 1024];
    for (;;)
    {
        in.read(chunk, std::streamsize(sizeof(chunk)));
        const std::size_t got = static_cast<std::size_t>(in.gcount());
        // The test comes before the insertion, so `bytes` never exceeds the limit and the unsigned
        // subtraction can't wrap round.
        if (got > PGMIO_PCF_DATA_SERVER::MAX_CONTROL_FILE_SIZE - bytes.size())
            return false;
        bytes.insert(bytes.end(), chunk, chunk + got);
        // A short block marks the end. A file of exactly 16384 bytes takes a second pass that
        // reads nothing and ends here.
        if (got < sizeof(chunk))
            return true;
    }
}

// Reads a control file's sets, posting a message when it cannot.
std::vector<PGMIO_PCF_FILE_INFO*>* pgmio_read_control_file(const std::string& path)
{
    FIO_BIN_IFILE file;
    if (!file.open(path.c_str()))
    {
        pgmio_post_file_io_error(path);
        return nullptr;
    }
    std::vector<PGMIO_PCF_FILE_INFO*>* list = nullptr;
    // The header is checked first because examine_control_file skips those eight bytes without
    // looking at them. A bad header and a damaged record end in the same message, while a file
    // that can't be opened gets the I/O message above.
    if (PGMIO_PCF_DATA_SERVER::ge_fread_header(file))
        list = PGMIO_PCF_DATA_SERVER::examine_control_file(file);
    file.close();
    if (list == nullptr)
        pgmio_post_crc_error(path);
    return list;
}

// The container's constant-database server is this one.
class PGMIO_PCF_SERVER_PROVIDER final : public PGM_PCF_SERVER_PROVIDER
{
public:
    std::vector<PGMIO_PCF_FILE_INFO*>* get_pcf_file_info(const std::string& name, PGMIO_PCF_ENTRY** entry,
                                                         bool close_after) const override
    {
        return PGMIO_PCF_DATA_SERVER::get_pcf_file_info(name, entry, close_after);
    }
};

const PGMIO_PCF_SERVER_PROVIDER pcf_data_server_s_pcf_server_provider;
// The comma expression registers the provider while the statics of this file are being
// initialised; the pointer exists to give that call a place to run. The provider is defined just
// before it, and within one file statics are initialised in order, so it exists by then.
const PGM_PCF_SERVER_PROVIDER* const s_pcf_server_registered =
    (pgm_pcf_register_server_provider(&pcf_data_server_s_pcf_server_provider), &pcf_data_server_s_pcf_server_provider);
}  // namespace

// ---------------------------------------------------------------------------
// Names and paths
// ---------------------------------------------------------------------------

bool PGMIO_PCF_DATA_SERVER::is_plain_name(const std::string& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    // The explicit length of 3 makes the NUL part of the set; without it the string would end
    // before it. With no separators allowed, the name can't lead into another folder.
    return name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

std::string PGMIO_PCF_DATA_SERVER::get_archive_path(const std::string& name)
{
    std::string base = name;
    // A name ending in ".pcf" and the bare name lead to the same archive: "abc.pcf" and "abc" both
    // give "abc_pcf".
    if (base.find(".pcf") != std::string::npos)
        base.resize(base.size() - 4);
    return pgmio_programmer_file(base + "_pcf");
}

// ---------------------------------------------------------------------------
// Server
// ---------------------------------------------------------------------------

void PGMIO_PCF_DATA_SERVER::begin_read()
{
    s_pcf_write_mode = false;
}

void PGMIO_PCF_DATA_SERVER::begin_write()
{
    // Only the mode changes here; the archive is opened by init_pcf, which reads the mode, so this
    // call has to come first.
    s_pcf_write_mode = true;
}

// Opens the archive for `name` and reads its entry. The old *entry is deleted, so it must be null
// or come from new, and a new one is set on every return, failed ones included; callers can use
// *entry without a null test. A false return has already posted its message.
bool PGMIO_PCF_DATA_SERVER::init_pcf(const std::string& name, PGMIO_PCF_ENTRY** entry)
{
    PGMIO_ASSERT(entry != nullptr);
    s_pcf_db.reset();
    delete *entry;
    *entry = nullptr;
    if (!is_plain_name(name))
    {
        pgmio_post_file_io_error(name);
        *entry = new PGMIO_PCF_ENTRY();
        return false;
    }
    const std::string path = get_archive_path(name);
    s_pcf_db = std::make_unique<PDB_ARCHIVE>(path.c_str());
    if (s_pcf_db == nullptr)
        PGMIO_INTERNAL_ERROR("s_pcf_db != 0");
    bool read = false;
    try
    {
        read = pgmio_pdb_read_root(*entry, s_pcf_db.get(), "", PGMIO_MAX_DATA_ARCHIVE_SIZE);
    }
    catch (const PDB_OLD_VERSION&)
    {
        *entry = new PGMIO_PCF_ENTRY();
        pgmio_post_crc_error(path);
        return false;
    }
    catch (const PDB_DATABASE_EXCEPTION& e)
    {
        pgmio_debug_print("%s", e.what());
        *entry = new PGMIO_PCF_ENTRY();
        pgmio_post_crc_error(path);
        return false;
    }
    if (read)
    {
        bool can_free = true;
        // The check returns null for a sound entry. Only then does the entry read from the archive
        // reach the caller; otherwise an empty one takes its place.
        if (pgmio_pcf_entry_check(**entry, can_free) == nullptr)
            return true;
        // A damaged entry whose records are reached twice is left unreleased rather than freed twice.
        if (can_free)
            delete *entry;
        *entry = new PGMIO_PCF_ENTRY();
        pgmio_post_crc_error(path);
        return false;
    }
    delete *entry;
    *entry = new PGMIO_PCF_ENTRY();
    // An archive without an entry is expected when a new one is being written, so the empty entry
    // is a success there.
    if (s_pcf_write_mode)
        return true;
    pgmio_post_file_io_error(path);
    return false;
}

std::vector<PGMIO_PCF_FILE_INFO*>* PGMIO_PCF_DATA_SERVER::get_pcf_file_info(const std::string& name,
                                                                            PGMIO_PCF_ENTRY** entry, bool close_after)
{
    PGMIO_ASSERT(entry != nullptr);
    std::string lower = name;
    gen_tolower(lower);
    // The archive comes first and the control file is the fallback. The second test keeps a name
    // that init_pcf has just refused from being made into a path. In write mode a missing entry
    // counts as success, so the control file is then not consulted.
    if (!init_pcf(lower, entry) && is_plain_name(lower))
    {
        // The control file in the programmer folder; its sets go to the caller's entry.
        std::string path = pgmio_programmer_file(lower.find(".pcf") == std::string::npos ? lower + ".pcf" : lower);
        std::vector<PGMIO_PCF_FILE_INFO*>* list = pgmio_read_control_file(path);
        if (list != nullptr)
            (*entry)->insert_pcf_file_info(list);
    }
    // With `close_after` false the archive stays open until the next init_pcf, end_read or
    // end_write.
    if (close_after)
        s_pcf_db.reset();
    // A part with neither archive nor control file has had its file messages; the device it
    // belongs to is then unsupported, which its caller reports.
    return (*entry)->m_file_info;
}

bool PGMIO_PCF_DATA_SERVER::read_from_file(const std::string& name, bool write, bool in_db_folder)
{
    if (!is_plain_name(name))
    {
        pgmio_post_file_io_error(name);
        return false;
    }
    // The file name keeps the caller's spelling, while the archive name further down is put into
    // lower case. Outside the database folder the bare name is opened, so it is taken relative to
    // the current directory.
    const std::string file = name.find(".pcf") == std::string::npos ? name + ".pcf" : name;
    const std::string path = in_db_folder ? pgmio_programmer_file(file) : file;
    std::vector<PGMIO_PCF_FILE_INFO*>* list = pgmio_read_control_file(path);
    if (list == nullptr)
        return false;
    // Without `write` the call is only a check that the control file can be read in full; the sets
    // are thrown away.
    if (!write)
    {
        pgmio_free_sets(list);
        return true;
    }
    std::string lower = name;
    gen_tolower(lower);
    PGMIO_PCF_ENTRY* entry = nullptr;
    // The result is not needed: on success or failure `entry` is non-null, and the name has passed
    // is_plain_name, so an archive is open for end_write.
    init_pcf(lower, &entry);
    entry->insert_pcf_file_info(list);
    const bool written = end_write(entry);
    delete entry;
    return written;
}

bool PGMIO_PCF_DATA_SERVER::insert_pcf_file_info(const std::string& name, std::vector<PGMIO_PCF_FILE_INFO*>* list,
                                                 PGMIO_PCF_ENTRY** entry)
{
    // Stored under the lower-case name that every lookup uses.
    std::string lower = name;
    gen_tolower(lower);
    // This fills the entry in memory only. Nothing reaches the archive until end_write is called
    // with it, and no other name may be opened in between.
    init_pcf(lower, entry);
    (*entry)->insert_pcf_file_info(list);
    return true;
}

bool PGMIO_PCF_DATA_SERVER::end_write(PGMIO_PCF_ENTRY* entry)
{
    // An archive must still be open from init_pcf. It is closed below whether or not the store
    // succeeded, so a second attempt has to start from init_pcf again; the entry stays with the
    // caller.
    if (s_pcf_db == nullptr)
        PGMIO_INTERNAL_ERROR("s_pcf_db != 0");
    const bool written = pgmio_pdb_store_root(entry, *s_pcf_db);
    s_pcf_db.reset();
    return written;
}

void PGMIO_PCF_DATA_SERVER::end_read()
{
    s_pcf_db.reset();
}

// ---------------------------------------------------------------------------
// Control-file reader
// ---------------------------------------------------------------------------

bool PGMIO_PCF_DATA_SERVER::ge_fread_header(FIO_BIN_IFILE& file)
{
    // One byte more than is read, so the text is terminated even when all six bytes are in use.
    char magic[7] = {};
    std::int16_t version = 0;
    if (!file.read(magic, 6))
    {
        file.seek(0);
        return false;
    }
    // The comparison stops at the first NUL and ignores case, so "PCF" padded with zero bytes
    // matches.
    if (strcasecmp(magic, "pcf") != 0)
    {
        file.seek(0);
        return false;
    }
    // Only version 16 is accepted. The six bytes of mark and the two of version make up
    // PCF_HEADER_SIZE, where the first record starts.
    return bool(file >> version) && version == 16;
}

std::vector<PGMIO_PCF_FILE_INFO*>* PGMIO_PCF_DATA_SERVER::examine_control_file(FIO_BIN_IFILE& file)
{
    std::vector<unsigned char> bytes;
    if (!pgmio_read_all(file, bytes))
        return nullptr;
    return examine_control_bytes(bytes.data(), bytes.size());
}

std::vector<PGMIO_PCF_FILE_INFO*>* PGMIO_PCF_DATA_SERVER::examine_control_bytes(const unsigned char* data,
                                                                              std::size_t size)
{
    const PCF_BYTES in(data, size);
    // The custom deleter releases the list and every set in it on each early return below, so a
    // damaged record late in the file leaks nothing. Only a complete read hands the list to the
    // caller.
    std::unique_ptr<std::vector<PGMIO_PCF_FILE_INFO*>, void (*)(std::vector<PGMIO_PCF_FILE_INFO*>*)> list(
        new std::vector<PGMIO_PCF_FILE_INFO*>(), &pgmio_free_sets);
    std::size_t at = PCF_HEADER_SIZE;
    bool last_complete = false;
    for (;;)
    {
        // `at > size` is tested first because the unsigned difference would otherwise wrap to a
        // huge number. Once this passes, all the fixed header reads up to at + 47 are inside the
        // file; an empty file fails here too.
        if (at > size || size - at < PCF_RECORD_HEADER_SIZE)
            return nullptr;
        const std::uint32_t length = in.u32(at);
        const std::uint32_t continuation = in.u32(at + 44);
        // A record that goes on must be long enough to hold its header, and must end inside the file.
        PCF_RECORD record{at, size};
        if (length != 0 || continuation != 0)
        {
            // The minimum length also makes every step go forward, so a chain of records can't
            // loop for ever.
            if (length < PCF_RECORD_HEADER_SIZE || std::uint64_t(length) > size - at)
                return nullptr;
            record.end = at + length;
        }

        auto info = std::make_unique<PGMIO_PCF_FILE_INFO>();
        const std::uint16_t n_fields = in.u16(at + 4);
        const std::uint16_t n_sid_values = in.u16(at + 6);
        const std::uint16_t n_exceptions = in.u16(at + 8);
        const std::uint16_t format = in.u16(at + 10);
        const std::uint16_t n_jedec = in.u16(at + 12);
        const std::uint16_t sid_length = in.u16(at + 14);
        const std::uint16_t sequence_length = in.u16(at + 16);

        std::size_t section = 0;
        if (!record.section(in.u32(at + 20), n_fields, PCF_FIELD_SIZE, section))
            return nullptr;
        pgmio_read_fields(in, section, n_fields, *info);
        info->set_n_fields(n_fields);
        info->set_n_sid_values(n_sid_values);
        info->set_n_exceptions(n_exceptions);
        info->set_n_jedec_fields(n_jedec);
        info->set_sid_length(sid_length);
        info->set_sequence_length(sequence_length);
        info->set_flags(in.u16(at + 18));

        // Only formats 0 and 1 carry the sections beyond the fields. The flag is set anew for each
        // record, so after the loop it speaks for the last one; an earlier record with only its
        // fields stays in the list.
        last_complete = format <= 1;
        if (last_complete)
        {
            // Widened before the multiplication, since two 16-bit values are multiplied as int and
            // 65535 * 65535 does not fit one. With a length of 4 and 3 values there are 12 words,
            // or 24 bytes.
            const std::uint64_t n_sid_words = std::uint64_t(sid_length) * n_sid_values;
            std::size_t parameters = 0, exceptions = 0, jedec = 0, sequence = 0, sid = 0;
            // All five sections are checked before the first is read, because the readers
            // themselves do no bounds checks.
            if (!record.section(in.u32(at + 28), n_sid_values, PCF_PARAMETER_SIZE, parameters) ||
                !record.section(in.u32(at + 32), n_exceptions, PCF_EXCEPTION_SIZE, exceptions) ||
                !record.section(in.u32(at + 36), n_jedec, PCF_JEDEC_SIZE, jedec) ||
                !record.section(in.u32(at + 40), sequence_length, 2, sequence) ||
                !record.section(in.u32(at + 24), n_sid_words, 2, sid))
                return nullptr;
            pgmio_read_parameters(in, parameters, n_sid_values, *info);
            pgmio_read_exceptions(in, exceptions, n_exceptions, *info);
            pgmio_read_jedec(in, jedec, n_jedec, *info);
            info->set_sequence(pgmio_read_words(in, sequence, sequence_length));
            info->set_sid_values(pgmio_read_words(in, sid, static_cast<std::size_t>(n_sid_words)));
        }
        // From here the set belongs to the list, and the list's deleter covers it if a later
        // record fails.
        list->push_back(info.release());
        if (continuation == 0)
            break;
        // The continuation word only says that another record follows; its place comes from the
        // length. A record at 8 with length 200 is followed by one at 208.
        at += length;
    }
    // A last record that holds only its fields leaves the read without a list.
    if (!last_complete)
        return nullptr;
    return list.release();
}
