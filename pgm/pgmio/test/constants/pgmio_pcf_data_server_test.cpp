// The constant-database server, its control-file reader, and the adapter database.
#include "pgmio_adapter_data_server.h"
#include "pgmio_pcf_archive_util.h"
#include "pgmio_pcf_control_writer.h"
#include "pgmio_pcf_fixtures.h"

#include "fio.h"
#include "msg_test.h"
#include "pdb_test_util.h"
#include "test_outside_tool_skip.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <cstdlib>
#include <sstream>

namespace
{
using SETS = std::unique_ptr<std::vector<PGMIO_PCF_FILE_INFO*>, void (*)(std::vector<PGMIO_PCF_FILE_INFO*>*)>;

// Deletes the sets before the vector, since a vector of raw pointers frees none of what it points
// to.
void free_sets(std::vector<PGMIO_PCF_FILE_INFO*>* list)
{
    if (list == nullptr)
        return;
    for (auto* info : *list)
        delete info;
    delete list;
}

// Hands the bytes over with the 8-byte file header included. A refused file gives an empty SETS,
// which the tests compare with nullptr; a unique_ptr does not run its deleter on null.
SETS read_bytes(const std::vector<unsigned char>& bytes)
{
    return SETS(PGMIO_PCF_DATA_SERVER::examine_control_bytes(bytes.data(), bytes.size()), &free_sets);
}

std::vector<std::unique_ptr<PGMIO_PCF_FILE_INFO>> one_set()
{
    // Filled with push_back because a braced list would have to copy the unique_ptr, which cannot
    // be copied.
    std::vector<std::unique_ptr<PGMIO_PCF_FILE_INFO>> sets;
    sets.push_back(pgmio_test_make_asc_device());
    return sets;
}

// A record with every section.
PCF_TEST_RECORD full_record()
{
    PCF_TEST_RECORD r;
    r.flags = 0x55;
    // Two words per parameter record and one parameter record make the two sid words below; a
    // change to one of the three needs the others changed too.
    r.sid_length = 2;
    r.fields = {PGMIO_PCF_FIELD(0, 0, 4, 16, 1, 0, 0), PGMIO_PCF_FIELD(4, 2, 1, 3, 0x6, 1024, 77)};
    r.sid = {0x1111, 0x2222};
    r.parameters.resize(1);
    // The writer puts flags down as a 32-bit value of its own and copies the other members as a
    // block, so values on both sides of that split are set.
    r.parameters[0].flags = 0x80;
    r.parameters[0].vcc = 5;
    r.parameters[0].bulk_erase_abort_on_fail = 9;
    r.exceptions = {PGMIO_PCF_EXCEP(1, 3, 1, 1234)};
    // The second entry has 1 column and 16 rows, unequal on purpose: the column count never
    // reaches the file, so what is read back shows which word was used.
    r.jedec = {PGMIO_PCF_JEDEC(0, 0, 3, 16, 1, 0), PGMIO_PCF_JEDEC(3, 15, 1, 16, 1, 1)};
    r.sequence = {3, 1, 4};
    return r;
}
}  // namespace

TEST(PgmioPcfControlFile, RecordsAndSections)
{
    // The short form has to come first, since a file whose last record has format 2 is refused.
    // Its own flags value, 0x11 against 0x55, shows that the two sets come back in file order.
    PCF_TEST_RECORD first = full_record();
    first.format = 2;
    first.flags = 0x11;
    const std::vector<unsigned char> bytes = PCF_TEST_WRITER::write({first, full_record()});
    const SETS sets = read_bytes(bytes);
    ASSERT_NE(sets, nullptr);
    ASSERT_EQ(sets->size(), 2u);
    // Format word 2: counts, flags and fields only.
    const PGMIO_PCF_FILE_INFO& a = *(*sets)[0];
    EXPECT_EQ(a.get_flags(), 0x11u);
    // The count is kept from the record header although the list itself stays null, so a non-zero
    // count does not mean that there is a list to walk.
    EXPECT_EQ(a.m_n_jedec_fields, 2u);
    ASSERT_EQ(a.m_data_fields->size(), 2u);
    EXPECT_EQ(a.m_jedec_list, nullptr);
    EXPECT_EQ(a.m_parameters, nullptr);
    // Format word 0: every section.
    const PGMIO_PCF_FILE_INFO& b = *(*sets)[1];
    const PGMIO_PCF_FIELD& erase = *(*b.m_data_fields)[1];
    // Gathered into one vector so that a single comparison shows all seven values when one
    // differs. They are distinct, which makes a swap of two members visible.
    EXPECT_EQ(std::vector<unsigned>({erase.m_start_col, erase.m_start_row, erase.m_n_cols, erase.m_n_rows,
                                     erase.m_mask, erase.m_flags, erase.m_start_offset}),
              (std::vector<unsigned>{4, 2, 1, 3, 6, 1024, 77}));
    EXPECT_EQ(b.m_sid_values[1], 0x2222u);
    EXPECT_EQ(b.m_parameters[0].flags, 0x80u);
    EXPECT_EQ(b.m_parameters[0].vcc, 5u);
    EXPECT_EQ(b.m_parameters[0].bulk_erase_abort_on_fail, 9u);
    EXPECT_EQ((*b.m_exception_list)[0]->m_array_addr, 1234u);
    // The row count takes the third word.
    const PGMIO_PCF_JEDEC& j = *(*b.m_jedec_list)[1];
    // The column count written in full_record() was 1, but 16 is expected for both counts, because
    // both are taken from the one count word in the file.
    EXPECT_EQ(std::vector<unsigned>({j.m_col, j.m_row, j.m_n_cols, j.m_n_rows, j.m_mask, j.m_flags}),
              (std::vector<unsigned>{3, 15, 16, 16, 1, 1}));
    EXPECT_EQ(std::vector<std::uint16_t>(b.m_sequence, b.m_sequence + 3), (std::vector<std::uint16_t>{3, 1, 4}));
}

TEST(PgmioPcfControlFile, HeaderMagicAndVersion)
{
    struct CASE
    {
        // The strings are built with an explicit length since they hold zero bytes; without it
        // each would end after its first three letters.
        std::string head;
        bool good;
    } cases[] = {{std::string("pcf\0\0\0\x10\0", 8), true},
                 {std::string("PCF\0\0\0\x10\0", 8), true},
                 {std::string("pcf\0\0\0\x0F\0", 8), false},
                 {std::string("pcx\0\0\0\x10\0", 8), false},
                 {std::string("pcf", 3), false}};
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.head);
        std::istringstream in(c.head);
        FIO_BIN_IFILE file(in);
        // Either case of the letters is accepted, while a lower version (0x0F), a wrong third
        // letter and a header of only 3 bytes are refused.
        EXPECT_EQ(PGMIO_PCF_DATA_SERVER::ge_fread_header(file), c.good);
    }
}

TEST(PgmioPcfControlFile, FileReaderTakesEveryByteUpToTheSizeLimit)
{
    // Records well past the reader's buffer, then the same file padded to the limit and past it.
    const std::vector<unsigned char> written = PCF_TEST_WRITER::write(std::vector<PCF_TEST_RECORD>(400, full_record()));
    // One full record is 378 bytes: 48 of header, 40 of fields, 4 of sid words, 236 of parameters,
    // 12 of exceptions, 32 of JEDEC records and 6 of sequence. 400 of them and the 8-byte file
    // header make 151208 bytes, against 65536 here.
    ASSERT_GT(written.size(), 64u * 1024u);
    const std::size_t limit = PGMIO_PCF_DATA_SERVER::MAX_CONTROL_FILE_SIZE;
    struct CASE
    {
        const char* name;
        std::size_t size;
        // The expected number of sets, with -1 standing for a null result so that it differs from
        // an empty list.
        long sets;
    } cases[] = {{"as written", written.size(), 400}, {"padded to the limit", limit, 400}, {"a byte past it", limit + 1, -1}};
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string bytes(written.begin(), written.end());
        // The padding lies after the last record, whose continuation word is 0, so it must not
        // change the number of sets. One byte more than the limit refuses the whole file, although
        // its records are intact.
        bytes.resize(c.size, '\0');
        std::istringstream in(std::move(bytes));
        FIO_BIN_IFILE file(in);
        // The header must be read first: it takes its bytes from the same stream that
        // examine_control_file() then goes on reading.
        ASSERT_TRUE(PGMIO_PCF_DATA_SERVER::ge_fread_header(file));
        const SETS sets(PGMIO_PCF_DATA_SERVER::examine_control_file(file), &free_sets);
        EXPECT_EQ(sets == nullptr ? -1 : long(sets->size()), c.sets);
    }
}

TEST(PgmioPcfControlFile, DamagedFilesGiveNoSets)
{
    const std::vector<unsigned char> good = PCF_TEST_WRITER::write({full_record(), full_record()});
    // Without this check the null results below would prove nothing, since a file that is bad from
    // the start gives them too.
    ASSERT_NE(read_bytes(good), nullptr);
    // Every truncation.
    for (std::size_t n = 0; n < good.size(); ++n)
    {
        SCOPED_TRACE(n);
        // The cuts include the one at byte 386, exactly between the two records. The first is
        // whole there, but its continuation word promises another, so even that gives no sets.
        EXPECT_EQ(read_bytes(std::vector<unsigned char>(good.begin(), good.begin() + n)), nullptr);
    }
    // The start of the second record, from the low 16 bits of the first one's length: 8 + 378 =
    // 386. This holds while a full record stays below 65536 bytes.
    const std::size_t second = 8 + (good[8] | (good[9] << 8));
    struct CASE
    {
        const char* name;
        std::size_t at;
        std::uint32_t value;
        // Chooses between a 32-bit and a 16-bit patch. The counts and the format word are 16 bits
        // wide, and a wide write there would also change the header word after them.
        bool wide;
    } cases[] = {
        {"length 0 with a continuation", 8, 0, true},
        {"length below the header", 8, 40, true},
        {"length past the file", second, 100000, true},
        {"field section outside the record", 8 + 20, 0xFFFFFF00u, true},
        {"jedec count past the record", second + 12, 0xFFFF, false},
        {"parameter count past the record", second + 6, 500, false},
        {"last record holds only fields", second + 10, 2, false},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh copy, so a refusal comes from its one patch and not from
        // an earlier case.
        std::vector<unsigned char> bad = good;
        if (c.wide)
            PCF_TEST_WRITER::put32(bad, c.at, c.value);
        else
            PCF_TEST_WRITER::put16(bad, c.at, static_cast<std::uint16_t>(c.value));
        EXPECT_EQ(read_bytes(bad), nullptr);
    }
}

TEST(PgmioPcfDataServer, NamesModesAndFallback)
{
    PCF_DB_FOLDER db;
    db.write("zdev", one_set());
    // Case and ".pcf" spellings open one archive.
    for (const char* name : {"zdev", "ZDEV", "zDev.PCF", "zdev.pcf"})
    {
        SCOPED_TRACE(name);
        MSG_TEST_CAPTURE capture;
        PGMIO_PCF_ENTRY* entry = nullptr;
        const auto* list = PGMIO_PCF_DATA_SERVER::get_pcf_file_info(name, &entry, true);
        // Takes over the entry before the first assertion, since a failing ASSERT leaves the test
        // at once and would otherwise leak it. It lives to the end of the pass, so the list is
        // read while the entry still exists.
        std::unique_ptr<PGMIO_PCF_ENTRY> owner(entry);
        ASSERT_EQ(list->size(), 1u);
        EXPECT_EQ(list->front()->get_asc_info()->m_page_size, 256u);
        EXPECT_TRUE(capture.messages().empty());
        // A lookup that fills the caller's entry must leave the server itself uninitialised.
        EXPECT_FALSE(PGMIO_PCF_DATA_SERVER::is_init());
    }

    // A missing archive: an empty entry, true in write mode, false with a message in read mode.
    MSG_TEST_CAPTURE capture;
    PGMIO_PCF_ENTRY* entry = nullptr;
    PGMIO_PCF_DATA_SERVER::begin_write();
    // Write mode takes a missing archive as a new database to be built, so the call succeeds
    // without a message. The same call in read mode is an error.
    EXPECT_TRUE(PGMIO_PCF_DATA_SERVER::init_pcf("none", &entry));
    EXPECT_EQ(entry->m_file_info, nullptr);
    EXPECT_TRUE(capture.messages().empty());
    PGMIO_PCF_DATA_SERVER::begin_read();
    EXPECT_FALSE(PGMIO_PCF_DATA_SERVER::init_pcf("none", &entry));
    EXPECT_EQ(entry->m_file_info, nullptr);
    // The count covers both calls, so exactly one shows that the write-mode call added nothing.
    EXPECT_EQ(msg_test_count(MSG_TEST_ERROR, 210006), 1u);
    delete entry;

    // The control file of a part without an archive: its sets go to the caller's entry and no
    // archive is made.
    ASSERT_TRUE(test_write_file(db.programmer("fdev.pcf"),
                                std::span<const unsigned char>(PCF_TEST_WRITER::write({full_record()}))));
    entry = nullptr;
    // Asked for in upper case although the file is fdev.pcf. This has to come before the
    // conversion below, which creates the archive whose absence is needed here.
    const auto* list = PGMIO_PCF_DATA_SERVER::get_pcf_file_info("FDEV", &entry, true);
    std::unique_ptr<PGMIO_PCF_ENTRY> owner(entry);
    ASSERT_EQ(list->size(), 1u);
    EXPECT_EQ(list->front()->m_sequence[2], 4u);
    EXPECT_FALSE(std::filesystem::exists(db.programmer("fdev_pcf")));

    // The builder's conversion of a control file.
    PGMIO_PCF_DATA_SERVER::begin_write();
    // Done in write mode, as it stores the sets as an archive; the lookup above only read them.
    EXPECT_TRUE(PGMIO_PCF_DATA_SERVER::read_from_file("fdev", true, true));
    PGMIO_PCF_DATA_SERVER::begin_read();
    EXPECT_TRUE(std::filesystem::exists(db.programmer("fdev_pcf")));

    // Neither: no sets after the message, no abort; names that are not plain file names.
    for (const char* name : {"ghost", "../zdev", "a/b", ".."})
    {
        SCOPED_TRACE(name);
        // The capture is shared by all the names, so it is emptied to keep one name's error from
        // satisfying the check of the next.
        msg_test_clear_messages();
        PGMIO_PCF_ENTRY* none = nullptr;
        EXPECT_EQ(PGMIO_PCF_DATA_SERVER::get_pcf_file_info(name, &none, true), nullptr);
        delete none;
        // At least one message, not exactly one, because this test does not fix how many a refused
        // name gives.
        EXPECT_GE(msg_test_count(MSG_TEST_ERROR, 210006), 1u);
        EXPECT_EQ(msg_test_count(MSG_TEST_INTERNAL_ERROR), 0u);
    }
}

TEST(PgmioPcfDataServer, SetsInsertedUnderAnySpellingAreFound)
{
    for (const char* stored : {"JEBROVB3", "JebrovB3.pcf", "jebrovb3"})
    {
        SCOPED_TRACE(stored);
        // A new folder for each spelling, so that an archive stored in an earlier pass cannot be
        // the one that is found.
        PCF_DB_FOLDER db;
        db.write(stored, one_set());
        // The archive name is the lower-case part name without ".pcf", followed by "_pcf":
        // "JebrovB3.pcf" is stored as jebrovb3_pcf.
        EXPECT_TRUE(std::filesystem::exists(db.programmer("jebrovb3_pcf")));
        for (const char* asked : {"JEBROVB3", "jebrovb3"})
        {
            MSG_TEST_CAPTURE capture;
            PGMIO_PCF_ENTRY* entry = nullptr;
            const auto* list = PGMIO_PCF_DATA_SERVER::get_pcf_file_info(asked, &entry, true);
            std::unique_ptr<PGMIO_PCF_ENTRY> owner(entry);
            ASSERT_NE(list, nullptr) << asked;
            EXPECT_EQ(list->size(), 1u);
            EXPECT_TRUE(capture.messages().empty());
        }
    }
}

namespace
{
// Builds a mapping with something in nearly every list, for n_pins pins and devices 11 and 12. The
// caller gets a raw pointer to pass on to insert_adapter_info(); the lists made with new belong to
// the mapping.
PGMIO_ADAPTER_MAPPING* make_mapping(std::int32_t n_pins)
{
    auto* m = new PGMIO_ADAPTER_MAPPING(DEV_PKG_ENUM(7), {DEV_DEVICE_ENUM(11), DEV_DEVICE_ENUM(12)}, n_pins);
    m->set_n_chgrps(2);
    // "Tms" is in mixed case on purpose: a lookup by pin name must miss it, while the upper-case
    // names are found.
    m->set_channel_pin_pair_list({{"TDI", 3}, {"TCK", 4}, {"Tms", 5}});
    // Device 13 is not among the mapping's own devices and is accepted only through this pair,
    // with 48 pins.
    m->set_compatible_pkg_list({{DEV_DEVICE_ENUM(13), 48}});
    m->set_exc_chn_list({1, -2});
    m->set_dev_channel_map({{DEV_DEVICE_ENUM(11), new PGMIO_ADAPTER_MAPPING::PAIR_LIST{{"TDO", 9}}}});
    m->set_sdin_map({{DEV_DEVICE_ENUM(11), new PGMIO_ADAPTER_MAPPING::MASK_LIST{new PGMIO_PIN_BIT_MASK(1, 0xF0)}}});
    return m;
}

// Writes an adapter database into a folder of its own and leaves the server reading it back. The
// folder is a member, so it is in place before the constructor body stores anything.
struct ADAPTER_DB
{
    PCF_DB_FOLDER db;
    ADAPTER_DB()
    {
        PGMIO_ADAPTER_DATA_SERVER::begin_write();
        PGMIO_ADAPTER_MAPPING* shared = make_mapping(44);
        EXPECT_TRUE(PGMIO_ADAPTER_DATA_SERVER::insert_adapter_info(1, shared));
        // The same object under a second identifier, so the archive has to record the sharing and
        // not two equal mappings.
        EXPECT_TRUE(PGMIO_ADAPTER_DATA_SERVER::insert_adapter_info(36, shared));
        EXPECT_TRUE(PGMIO_ADAPTER_DATA_SERVER::insert_adapter_info(2, make_mapping(100)));
        // Identifier 2 is already taken and the mapping is null, so the insert must answer false;
        // with null there is also nothing left over to free.
        EXPECT_FALSE(PGMIO_ADAPTER_DATA_SERVER::insert_adapter_info(2, nullptr));
        EXPECT_TRUE(PGMIO_ADAPTER_DATA_SERVER::end_write());
        // Ends and restarts reading so that later lookups load the file just written instead of
        // using objects left from the writing.
        PGMIO_ADAPTER_DATA_SERVER::end_read();
        PGMIO_ADAPTER_DATA_SERVER::begin_read();
    }
};
}  // namespace

TEST(PgmioAdapterDatabase, LookupsThroughTheManager)
{
    ADAPTER_DB adapters;
    MSG_TEST_CAPTURE capture;
    PGMIO_ADAPTER_MANAGER* manager = PGMIO_ADAPTER_MANAGER::get_instance();
    // Begun twice to check that calls nest: the first end() below must leave the database loaded,
    // and only the second may drop it.
    manager->begin();
    manager->begin();
    const PGMIO_ADAPTER_MAPPING* a = manager->get_adapter_info(1);
    ASSERT_NE(a, nullptr);
    // Identifiers that shared a mapping when written share it when read.
    EXPECT_EQ(manager->get_adapter_info(36), a);
    // Found although asked in lower case, so the case of the asked name does not matter; that of
    // the stored name does, as the next check shows.
    EXPECT_EQ(a->get_pin_to_channel("tdi"), 3);
    EXPECT_EQ(a->get_pin_to_channel("TMS"), -1);  // stored with lower-case letters: never found
    EXPECT_EQ(a->get_channel_to_pin(4), "TCK");
    EXPECT_EQ(a->get_channel_to_pin(99), "");
    // Devices 11 and 12 go with the mapping's own 44 pins and device 13 with 48. The two refusals
    // cross these pairs, so neither the device nor the pin count is enough alone.
    EXPECT_TRUE(a->is_device_supported(DEV_DEVICE_ENUM(12), 44));
    EXPECT_FALSE(a->is_device_supported(DEV_DEVICE_ENUM(13), 44));
    EXPECT_TRUE(a->is_device_supported(DEV_DEVICE_ENUM(13), 48));
    EXPECT_FALSE(a->is_device_supported(DEV_DEVICE_ENUM(11), 48));
    EXPECT_EQ(a->get_exclusive_channels_list(), (std::vector<std::int32_t>{1, -2}));
    EXPECT_EQ(a->get_p2c_list(DEV_DEVICE_ENUM(11))->at(0).m_pin, 9);
    EXPECT_EQ(a->get_sdin_list(DEV_DEVICE_ENUM(11))->at(0)->m_bit_mask, 0xF0u);
    EXPECT_EQ(a->get_rdin_list(DEV_DEVICE_ENUM(11)), nullptr);
    // Checked before the unknown identifier is asked for: the misses so far, such as channel 99 or
    // the absent rdin list, must be silent.
    EXPECT_TRUE(capture.messages().empty());
    EXPECT_EQ(manager->get_adapter_info(5), nullptr);
    EXPECT_EQ(capture.messages().size(), 1u);  // "Adapter not recognized"

    // Copies are deep.
    PGMIO_ADAPTER_MAPPING copy(*a);
    EXPECT_NE(copy.get_sdin_list(DEV_DEVICE_ENUM(11)), a->get_sdin_list(DEV_DEVICE_ENUM(11)));

    manager->end();
    EXPECT_TRUE(PGMIO_ADAPTER_DATA_SERVER::is_init());
    manager->end();
    EXPECT_FALSE(PGMIO_ADAPTER_DATA_SERVER::is_init());
    PGMIO_ADAPTER_MANAGER::delete_instance();
}

TEST(PgmioAdapterDatabase, MissingOrDamagedDatabaseAnswersNull)
{
    ADAPTER_DB adapters;
    const std::string path = adapters.db.programmer("adapter_db");
    // The order matters: the first pass moves the file aside and the second brings it back to
    // damage it.
    for (const bool missing : {true, false})
    {
        SCOPED_TRACE(missing);
        if (missing)
            std::filesystem::rename(path, path + ".away");
        else
        {
            std::filesystem::rename(path + ".away", path);
            // Replaces "TDI" by itself, so the contents do not change. The call succeeds only if
            // those bytes are found after the 40-byte header, which shows that this is the
            // expected archive with its names stored readably.
            ASSERT_TRUE(pcf_patch_archive(path, {'T', 'D', 'I'}, {'T', 'D', 'I'}));
            auto bytes = test_read_file(path);
            // Cuts off the last 3 bytes, so the file is there and starts correctly but is
            // incomplete.
            ASSERT_TRUE(test_write_file(path, bytes.substr(0, bytes.size() - 3)));
        }
        MSG_TEST_CAPTURE capture;
        PGMIO_ADAPTER_MANAGER* manager = PGMIO_ADAPTER_MANAGER::get_instance();
        manager->begin();
        EXPECT_EQ(manager->get_adapter_info(1), nullptr);
        EXPECT_EQ(manager->get_adapter_info(2), nullptr);
        // Two lookups, one message: the failure is reported once and the later lookup answers null
        // in silence. The code tells the causes apart, 210006 for a missing file and 210026 for a
        // damaged one.
        ASSERT_EQ(capture.messages().size(), 1u);
        EXPECT_EQ(msg_test_count(MSG_TEST_ERROR, missing ? 210006 : 210026), 1u);
        manager->end();
        PGMIO_ADAPTER_MANAGER::delete_instance();
    }
}

// A small compressed archive whose contents inflate past what a data server's archive can hold
// is refused by its header before it is inflated: the server's own message names the file, the
// trace names the bound.
TEST(PgmioAdapterDatabase, ArchivesInflatingPastTheBoundAreRefused)
{
    // 6 << 20 is 6291456 bytes, past the bound of 4194304 that the trace below must name. Zeros
    // compress so well that the size of the file itself gives no reason to refuse it.
    const std::vector<unsigned char> zeros(std::size_t(6) << 20, 0);  // some 6 KB compressed
    struct CASE
    {
        const char* label;
        const char* archive;  // in the programmer folder
        // Each case loads its archive through its own server. The adapter one has to begin reading
        // itself, since PCF_DB_FOLDER starts only the constant-database server.
        std::function<bool()> read;
    };
    const CASE cases[] = {
        {"adapter database", "adapter_db",
         [] {
             PGMIO_ADAPTER_DATA_SERVER::begin_read();
             return PGMIO_ADAPTER_DATA_SERVER::init_adapter();
         }},
        {"constant set", "zdev_pcf",
         [] {
             PGMIO_PCF_ENTRY* entry = nullptr;
             const bool read = PGMIO_PCF_DATA_SERVER::init_pcf("zdev", &entry);
             delete entry;
             return read;
         }},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.label);
        PCF_DB_FOLDER db;
        const std::string path = db.programmer(c.archive);
        test_write_bytes(path, test_segment_file(zeros, true));
        MSG_TEST_CAPTURE capture;
        // The trace that names the bound is a debug message, so the level is raised before the
        // read and put back to 0 afterwards.
        msg_test_set_debug_level(2);
        EXPECT_FALSE(c.read());
        EXPECT_EQ(msg_test_count(MSG_TEST_ERROR, 210026), 1u);
        // The error has to be the first message. at() throws when there is none, which fails the
        // test instead of reading past the end.
        EXPECT_NE(capture.messages().at(0).text.find(path), std::string::npos);
        // The path and both sizes must stand in one and the same debug message; finding them
        // spread over several does not count.
        bool bound_named = false;
        for (const MSG_TEST_RECORD& m : capture.messages())
            bound_named = bound_named ||
                          (m.kind == MSG_TEST_DEBUG && m.text.find(path) != std::string::npos &&
                           m.text.find("its contents are 6291456 bytes, more than the 4194304 bytes") != std::string::npos);
        EXPECT_TRUE(bound_named);
        msg_test_set_debug_level(0);
        PGMIO_ADAPTER_DATA_SERVER::end_read();
        PGMIO_PCF_DATA_SERVER::end_read();
    }
}

// Two mappings that share one mask list, as an archive can make them: the entry is refused
// and each of its objects freed once.
TEST(PgmioAdapterDatabase, MappingsSharingAListAreRefused)
{
    PCF_DB_FOLDER db;
    PGMIO_ADAPTER_DATA_SERVER::begin_write();
    PGMIO_ADAPTER_MAPPING* first = make_mapping(44);
    PGMIO_ADAPTER_MAPPING* second = make_mapping(48);
    const DEV_DEVICE_ENUM die = DEV_DEVICE_ENUM(11);
    // Keeps the second mapping's own list, which nothing else points to once the entry is
    // redirected to the first mapping's list.
    PGMIO_ADAPTER_MAPPING::MASK_LIST* own = second->m_sdin_map[die];
    second->m_sdin_map[die] = first->m_sdin_map[die];
    EXPECT_TRUE(PGMIO_ADAPTER_DATA_SERVER::insert_adapter_info(1, first));
    EXPECT_TRUE(PGMIO_ADAPTER_DATA_SERVER::insert_adapter_info(2, second));
    EXPECT_TRUE(PGMIO_ADAPTER_DATA_SERVER::end_write());
    // Put back after the write and before end_read(). Otherwise the first mapping's list would be
    // freed twice and this one not at all.
    second->m_sdin_map[die] = own;  // the written entry frees each of its lists once
    PGMIO_ADAPTER_DATA_SERVER::end_read();

    MSG_TEST_CAPTURE capture;
    PGMIO_ADAPTER_DATA_SERVER::begin_read();
    // The whole entry is refused: even the first mapping, which was left as it was built, is not
    // handed out.
    EXPECT_EQ(PGMIO_ADAPTER_DATA_SERVER::get_adapter_info(1), nullptr);
    EXPECT_EQ(msg_test_count(MSG_TEST_ERROR, 210026), 1u);
    PGMIO_ADAPTER_DATA_SERVER::end_read();
}

// A control file that python writes from the file's layout, read and compared field by field.
TEST(PgmioPcfControlFile, LayoutAsPythonWritesIt)
{
    TEST_FOLDER folder("pcfpy");
    const std::string path = folder.file("dev.pcf");
    const std::string command = outside_tool_path(OUTSIDE_TOOL::PYTHON3) + " " +
                                PGMIO_TEST_SOURCE_DIR "/constants/pgmio_pcf_control_file.py " + path;
    // Leaves the test early when python is not available, since there is then no file to compare.
    if (!outside_tool_installed(OUTSIDE_TOOL::PYTHON3, "the control file is not written by python"))
        return;
    // The script must end with 0, or the file to read may be absent or incomplete; the command is
    // printed to help repeat it by hand.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const SETS sets = read_bytes(test_read_file<std::vector<unsigned char>>(path));
    ASSERT_NE(sets, nullptr);
    ASSERT_EQ(sets->size(), 2u);
    for (const PGMIO_PCF_FILE_INFO* set : *sets)
    {
        // Both records hold the same two fields, although the first is in the short form, so one
        // loop checks them.
        ASSERT_EQ(set->m_data_fields->size(), 2u);
        const PGMIO_PCF_FIELD& f = *(*set->m_data_fields)[1];
        EXPECT_EQ(std::vector<unsigned>({f.m_start_col, f.m_start_row, f.m_n_cols, f.m_n_rows, f.m_mask, f.m_flags,
                                         f.m_start_offset}),
                  (std::vector<unsigned>{4, 2, 1, 3, 6, 1024, 77}));
        EXPECT_EQ((*set->m_data_fields)[0]->m_start_offset, 10u);
    }
    const PGMIO_PCF_FILE_INFO& a = *(*sets)[0];
    EXPECT_EQ(a.get_flags(), 0x11u);
    EXPECT_EQ(a.m_jedec_list, nullptr);
    const PGMIO_PCF_FILE_INFO& b = *(*sets)[1];
    EXPECT_EQ(b.get_flags(), 0x22u);
    // Counts sids, not words: 2 sids of 3 words each lie one after another, which makes the 6
    // words compared below.
    EXPECT_EQ(b.m_n_sid_values, 2u);
    EXPECT_EQ(b.get_sid_length(), 3u);
    EXPECT_EQ(std::vector<std::uint16_t>(b.m_sid_values, b.m_sid_values + 6), (std::vector<std::uint16_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(b.m_parameters[0].flags, 0x80u);
    EXPECT_EQ(b.m_parameters[0].vcc, 1000u);
    // Word 109 of the block lies far behind vcc, so a member of the wrong size anywhere between
    // them would shift this value.
    EXPECT_EQ(b.m_parameters[0].device_technology, 1000u + 108);  // the 109th word
    // The second parameter record checks the step from one to the next; a wrong record size would
    // misplace its flags.
    EXPECT_EQ(b.m_parameters[1].flags, 1u);
    EXPECT_EQ(b.m_parameters[1].bulk_erase_abort_on_fail, 2114u);
    ASSERT_EQ(b.m_exception_list->size(), 2u);
    const PGMIO_PCF_EXCEP& e = *(*b.m_exception_list)[1];
    EXPECT_EQ(std::vector<unsigned>({e.m_col, e.m_row, e.m_mask, e.m_array_addr}), (std::vector<unsigned>{2, 4, 8, 99}));
    ASSERT_EQ(b.m_jedec_list->size(), 3u);
    const PGMIO_PCF_JEDEC& j = *(*b.m_jedec_list)[2];
    // Both counts are 2, again because the one count word of the file fills them both.
    EXPECT_EQ(std::vector<unsigned>({j.m_col, j.m_row, j.m_n_cols, j.m_n_rows, j.m_mask, j.m_flags}),
              (std::vector<unsigned>{0, 4, 2, 2, 1, 2}));
    EXPECT_EQ(b.get_sequence_length(), 5u);
    EXPECT_EQ(b.m_sequence[4], 5u);
}
