// Device-information database: generation from the committed sources, lookups with their
// fallbacks, refused sources and damaged database files.
#include "pgmio_dev_info_manager.h"

#include "asherbyl_test.h"
#include "dstr_enums.h"
#include "fio.h"
#include "gen_test.h"
#include "pgmio_dev_info_fields.h"
#include "pgmio_pcf_fixtures.h"
#include "test_folder.h"
#include "test_outside_tool_skip.h"

#include "msg_test.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>

namespace
{
// Id of the message for refused source text and for a damaged database. A file that cannot be
// opened is reported under another id.
const unsigned CRC_ERROR_ID = 210026;

// Makes two inherited static members public, so the tests can call them without constructing a
// manager, which would read the database.
class DEV_INFO_PROBE : public PGMIO_DEV_INFO_MANAGER
{
public:
    using PGMIO_DEV_INFO_MANAGER::get_dword_from_string;
    using PGMIO_DEV_INFO_MANAGER::get_table_size;
};

// Line ends are dropped, and a final newline adds no empty line, so `join_lines` restores a text
// that ends in a newline.
std::vector<std::string> split_lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Every line gets a newline, the last one too.
std::string join_lines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// The comma-separated fields of a table row.
std::vector<std::string> fields_of(const std::string& row)
{
    // Starting with one empty field makes the count commas plus one: "a,,b" gives three fields,
    // the middle one empty, and a trailing comma gives an empty last field. Quotes have no special
    // meaning.
    std::vector<std::string> fields(1);
    for (char c : row)
    {
        if (c == ',')
            fields.emplace_back();
        else
            fields.back().push_back(c);
    }
    return fields;
}

// Inverse of `fields_of`; empty fields keep their commas, so the columns do not shift.
std::string row_of(const std::vector<std::string>& fields)
{
    std::string row;
    for (std::size_t i = 0; i < fields.size(); ++i)
        row += (i != 0 ? "," : "") + fields[i];
    return row;
}

// The order of `PGMIO_DEV_INFO_FIELDS` is the column order of the table, so the index serves for
// both. An unknown key fails the test and answers column 0.
std::size_t column_of(const char* key)
{
    for (std::size_t i = 0; i < PGMIO_DEV_INFO_MANAGER::TOTAL_DEVICE_DATABASE_MEMBER; ++i)
        if (std::string(PGMIO_DEV_INFO_FIELDS[i].key) == key)
            return i;
    ADD_FAILURE() << "no column " << key;
    return 0;
}

// Compares through the member pointers of the field table, so a field added there is covered
// without a change here, and one that is not listed there is not compared.
bool same_record(const PGMIO_DEVICE_INFO& a, const PGMIO_DEVICE_INFO& b)
{
    for (const PGMIO_DEV_INFO_FIELD& field : PGMIO_DEV_INFO_FIELDS)
    {
        const bool equal = std::visit([&](auto member) { return a.*member == b.*member; }, field.member);
        if (!equal)
            return false;
    }
    return true;
}

std::size_t crc_errors()
{
    return msg_test_count(MSG_TEST_ERROR, CRC_ERROR_ID);
}

// Gives each test a folder of its own that serves as both installation root and device database
// folder. Tests edit the table text and call `generate`; a manager made without arguments then
// reads the file written there.
class PgmioDevInfo : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_table = test_read_file(std::string(PGMIO_TEST_DATA_DIR) + "/pgmio_dev_info.csv");
        ASSERT_FALSE(m_table.empty());
        // Both folders must exist before the parts list and the database are written into them.
        std::filesystem::create_directories(m_folder.file("h"));
        std::filesystem::create_directories(m_folder.file("programmer"));
        ASSERT_TRUE(test_write_file(m_folder.file("h/pgm_parts.txt"),
                                    test_read_file(std::string(PGMIO_TEST_DATA_DIR) + "/pgm_parts.txt")));
        ::setenv("TORVANE_ROOTDIR", m_folder.path().c_str(), 1);
        gen_set_device_db_fullpath(m_folder.path());
        // Notifications are kept outside the fixture, so what an earlier test sent would otherwise
        // be counted here.
        asherbyl_test_clear_notifications();
    }
    // The database path and the environment variable belong to the process and would still point
    // at this test's folder in the next one.
    void TearDown() override
    {
        gen_test_reset();
        ::unsetenv("TORVANE_ROOTDIR");
    }

    // The path a manager made without arguments reads; its error messages name this file.
    std::string db_path() const { return m_folder.file("programmer/fandle_info.pcf"); }

    // Runs the generator on `table` into the database folder.
    bool generate(const std::string& table)
    {
        const std::string source = m_folder.file("devinfo.csv");
        EXPECT_TRUE(test_write_file(source, table));
        // Made with `true`, the manager does not read the database first, so a missing file causes
        // no message of its own.
        PGMIO_DEV_INFO_MANAGER generator(true);
        return generator.generate_device_database(FIO_PATH(source), FIO_PATH(db_path()));
    }

    // The committed table with the data row whose first four fields start with `id` replaced.
    std::string table_with_row(const std::string& id, const std::function<void(std::vector<std::string>&)>& edit)
    {
        std::vector<std::string> lines = split_lines(m_table);
        for (std::size_t i = 2; i < lines.size(); ++i)
        {
            std::vector<std::string> fields = fields_of(lines[i]);
            // Only the first matching row is edited. A name such as GENERIC stands in several
            // identifier columns, so the order of the table decides which row that is.
            if (fields[0] == id || fields[1] == id || fields[2] == id || fields[3] == id)
            {
                edit(fields);
                lines[i] = row_of(fields);
                return join_lines(lines);
            }
        }
        // The table comes back unedited after the failure is recorded, so the caller still has a
        // full table to work with.
        ADD_FAILURE() << "no row " << id;
        return m_table;
    }

    TEST_FOLDER m_folder{"pgmio_dev_info_"};
    // Starts as the committed table. Each test has its own fixture object, so a test may overwrite
    // it.
    std::string m_table;
};

int part_of(const char* name)
{
    return dstr_get_dev_part_enum_by_string(name);
}
}  // namespace

// ---------------------------------------------------------------------------
// Generate, then read
// ---------------------------------------------------------------------------

TEST_F(PgmioDevInfo, LookupsAnswerOwnRecordsAndTheirFallbacks)
{
    MSG_TEST_CAPTURE capture;
    ASSERT_TRUE(generate(m_table));
    const std::string file = test_read_file(db_path());
    // 46 bytes are the fixed parts: 8 of magic, 32 of digest text, 4 of size and 2 zero bytes at
    // the end. The compressed stream comes on top.
    ASSERT_GT(file.size(), 46u);
    EXPECT_EQ(file.substr(file.size() - 2), std::string(2, '\0'));
    // The committed table has a row for each family that needs one, so no family falls back to the
    // generic record.
    EXPECT_TRUE(asherbyl_test_get_notifications().empty());

    PGMIO_DEV_INFO_MANAGER manager;
    ASSERT_NE(manager.get_device_database(), nullptr);
    EXPECT_TRUE(capture.messages().empty());

    // Lookups return a record the caller must delete, hence the `unique_ptr` around each one.
    const std::unique_ptr<PGMIO_DEVICE_INFO> jostlemar(manager.get_db_by_family(DEV_FAMILY_ENUM(44)));
    ASSERT_NE(jostlemar, nullptr);
    EXPECT_EQ(jostlemar->family, 44u);
    EXPECT_EQ(jostlemar->cfg_dev, "ZPDQ256");
    EXPECT_EQ(jostlemar->ekp_alg_family, 44u);
    EXPECT_EQ(jostlemar->jtag_program_startup_tck, 2000u);       // 0x7D0
    EXPECT_EQ(jostlemar->jtag_configuration_prepad_bits, 16u);   // 1<<4
    EXPECT_EQ(jostlemar->cmp_fbgen_end_block, 39u);
    EXPECT_EQ(jostlemar->default_prog_mode, 20u);
    EXPECT_TRUE(jostlemar->advanced_family);

    const std::unique_ptr<PGMIO_DEVICE_INFO> first_family(manager.get_db_by_family(DEV_FAMILY_ENUM(1)));
    ASSERT_NE(first_family, nullptr);
    EXPECT_EQ(first_family->ekp_alg_family, 0xFFFFFFFFu);  // an empty ENUM field
    EXPECT_FALSE(first_family->support_asc);

    // A device without a row takes the record of its constant-set name in the parts list
    // (named there in lower case), else its family's.
    const std::unique_ptr<PGMIO_DEVICE_INFO> by_pcf(
        manager.get_db_by_device(dstr_get_dev_device_enum_by_string("TK2JV9")));
    ASSERT_NE(by_pcf, nullptr);
    EXPECT_EQ(by_pcf->pcf, "TK2JV9_PCF");
    // The field keeps 16 bits: 70000 - 65536 = 4464.
    EXPECT_EQ(by_pcf->dummy_word, 4464);          // 70000
    EXPECT_EQ(by_pcf->dummy_byte, 31);            // 0x1F
    EXPECT_EQ(by_pcf->dummy_dword, 0xFFFFFFFEu);  // -2
    EXPECT_EQ(by_pcf->dummy_string, "record_of_tk2jv9_pcf");
    const std::unique_ptr<PGMIO_DEVICE_INFO> by_family(
        manager.get_db_by_device(dstr_get_dev_device_enum_by_string("IRV1K01")));
    ASSERT_NE(by_family, nullptr);
    EXPECT_EQ(by_family->family, 1u);
    const std::unique_ptr<PGMIO_DEVICE_INFO> generic_device(manager.get_db_by_device(DEV_DEVICE_GENERIC));
    ASSERT_NE(generic_device, nullptr);
    EXPECT_EQ(generic_device->device, 731u);
    EXPECT_EQ(generic_device->jtag_program_startup_tck, 0u);  // 0X1F: the prefix is lower case only

    // A part without a row takes its device's record.
    const std::unique_ptr<PGMIO_DEVICE_INFO> part_by_pcf(manager.get_db_by_part(part_of("jebrovb3_es_ff_super")));
    // Two fallbacks in a row: the part has no row, and neither has its device, which leads to the
    // record of the constant set.
    ASSERT_NE(part_by_pcf, nullptr);
    EXPECT_EQ(part_by_pcf->pcf, "TK2JV9_PCF");
    const std::unique_ptr<PGMIO_DEVICE_INFO> generic_part(manager.get_db_by_part(DEV_PART_GENERIC));
    ASSERT_NE(generic_part, nullptr);
    EXPECT_EQ(generic_part->part, std::uint32_t(DEV_PART_GENERIC));

    // Value 0 names the first record whose identifier of that kind is empty.
    const std::unique_ptr<PGMIO_DEVICE_INFO> no_family(manager.get_db_by_family(DEV_FAMILY_INVALID));
    ASSERT_NE(no_family, nullptr);
    EXPECT_FALSE(no_family->pcf.empty());
    const std::unique_ptr<PGMIO_DEVICE_INFO> no_device(manager.get_db_by_device(DEV_DEVICE_INVALID));
    ASSERT_NE(no_device, nullptr);
    // The first record with an empty device is the first family row, that of family 1.
    EXPECT_EQ(no_device->family, 1u);

    // Every lookup answers a copy of its own.
    const std::unique_ptr<PGMIO_DEVICE_INFO> again(manager.get_db_by_device(dstr_get_dev_device_enum_by_string("TK2JV9")));
    // Separate objects with equal content, so one caller can delete or change its record without
    // touching another's.
    EXPECT_NE(again.get(), by_pcf.get());
    EXPECT_TRUE(same_record(*again, *by_pcf));
    EXPECT_TRUE(same_record(*part_by_pcf, *by_pcf));

    // The limits are exclusive. Device 731 was answered above and 732 is the first one refused.
    EXPECT_FATAL_INTERNAL_ERROR(manager.get_db_by_family(DEV_FAMILY_ENUM(63)), "family < DEV_FAMILY_MAX", "PGMIO");
    EXPECT_FATAL_INTERNAL_ERROR(manager.get_db_by_device(DEV_DEVICE_ENUM(732)), "device < DEV_DEVICE_MAX", "PGMIO");
    EXPECT_FATAL_INTERNAL_ERROR(manager.get_db_by_part(DEV_PART_MAX), "part < DEV_PART_MAX", "PGMIO");
}

TEST_F(PgmioDevInfo, MissingFamiliesTakeTheGenericRecordWithOneNotificationEach)
{
    std::string table = m_table;
    // Moving the name from the family to the next column keeps the row count at 68 and one
    // identifier in the row, so the table stays valid and only the family is missing. Writing the
    // result back to `m_table` lets the second edit build on the first.
    m_table = table_with_row("DORLIN", [](std::vector<std::string>& f) { f[0].clear(), f[1] = "SPARE_A"; });
    m_table = table_with_row("BRANNOW", [](std::vector<std::string>& f) { f[0].clear(), f[1] = "SPARE_B"; });
    ASSERT_TRUE(generate(m_table));

    const std::vector<ASHERBYL_NOTIFICATION> sent = asherbyl_test_get_notifications();
    ASSERT_EQ(sent.size(), 2u);
    // The message carries the family's display name in upper case, followed by its number.
    std::string brannow = std::string(dstr_get_user_string(DEV_FAMILY_ENUM(58))) + " (58)";
    gen_toupper(brannow);
    EXPECT_EQ(sent[0].subject, "PGMIO Dev Info Manager notification");
    EXPECT_EQ(sent[0].body, "Missing family " + brannow +
                                " from Dev Info CSV.\n\nForcing this family to use Generic database.\n\n"
                                "Please add the family support as soon as possible.\n");
    EXPECT_EQ(sent[0].recipients, std::vector<ASHERBYL_INI_EMAIL_ADDR_ENUM>{ASHERBYL_INI_EMAIL_ADDR_DEVELOPERS});
    // Family 58 is reported before 60 although the row of 60 was edited first.
    EXPECT_NE(sent[1].body.find("(60) from Dev Info CSV."), std::string::npos);

    PGMIO_DEV_INFO_MANAGER manager;
    const std::unique_ptr<PGMIO_DEVICE_INFO> dorlin(manager.get_db_by_family(DEV_FAMILY_ENUM(60)));
    ASSERT_NE(dorlin, nullptr);
    // 62 is the generic family; the record keeps that number rather than the 60 that was asked
    // for.
    EXPECT_EQ(dorlin->family, 62u);
}

TEST_F(PgmioDevInfo, PrintModesPrintTheRecordsOfTheirTable)
{
    ASSERT_TRUE(generate(m_table));
    // Printing happens in the constructor, so the capture needs to span no more than making the
    // manager.
    auto printed = [](unsigned long mode) {
        testing::internal::CaptureStdout();
        PGMIO_DEV_INFO_MANAGER manager(false, mode);
        return testing::internal::GetCapturedStdout();
    };
    // Counts records by their heading line.
    auto count = [](const std::string& text) {
        std::size_t n = 0;
        for (std::size_t at = text.find("Dev Info Manager Debug "); at != std::string::npos;
             at = text.find("Dev Info Manager Debug ", at + 1))
            ++n;
        return n;
    };
    // Mode 1 prints the 68 records themselves, numbered 0 to 67. Modes 2, 3 and 4 print one record
    // for each family, device and part value from 1 up, so a record that several values share is
    // repeated.
    EXPECT_EQ(printed(0), "");
    const std::string all = printed(1);
    EXPECT_EQ(count(all), 68u);
    // Searching backwards from position 0 can match only at the start, so this tests the prefix.
    EXPECT_EQ(all.rfind("Dev Info Manager Debug 0\n\tFAMILY : IRVO1K ", 0), 0u) << all.substr(0, 80);
    EXPECT_NE(all.find("Dev Info Manager Debug 67\n\tPART : GENERIC"), std::string::npos);
    const std::string families = printed(2);
    EXPECT_EQ(count(families), 62u);
    EXPECT_NE(families.find("\n\tGeneric "), std::string::npos);
    EXPECT_EQ(count(printed(3)), 731u);
    EXPECT_EQ(count(printed(4)), std::size_t(DEV_PART_MAX) - 1);
}

// ---------------------------------------------------------------------------
// The source table and the parts list
// ---------------------------------------------------------------------------

TEST(PgmioDevInfoNumbers, NumberTextsFollowTheTableRules)
{
    struct CASE
    {
        const char* text;
        bool ok;
        std::uint32_t value;
    };
    // Decimal text is read up to the first character that does not fit, so "abc" is 0, "12abc" is
    // 12 and "0X1F" stops at the X. A lower-case x anywhere but after a leading 0 is refused, as
    // in "10x1". "3<<33" gives 6, as a shift by 33 - 32 = 1 does. Both -2 and 4294967295 fit in 32
    // bits, while 4294967296 and -2147483649 lie just outside.
    const CASE cases[] = {
        {"", true, 0},           {"0x1F", true, 31},       {"0X1F", true, 0},          {"1<<4", true, 16},
        {"3<<33", true, 6},      {"-1", true, 0xFFFFFFFFu}, {"-2", true, 0xFFFFFFFEu},  {"70000", true, 70000},
        {"4294967295", true, 0xFFFFFFFFu}, {"abc", true, 0}, {"12abc", true, 12},
        {"4294967296", false, 0}, {"0x100000000", false, 0}, {"-2147483649", false, 0},
        {"0x", false, 0},        {"10x1", false, 0},       {"<<4", false, 0},          {"1<<", false, 0},
        {"1<<99999999999", false, 0},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.text);
        // Start value that no case expects, so a call that succeeds without storing a result is
        // noticed, also where the result is 0.
        std::uint32_t value = 77;
        EXPECT_EQ(DEV_INFO_PROBE::get_dword_from_string(c.text, value), c.ok);
        if (c.ok)
        {
            EXPECT_EQ(value, c.value);
        }
    }
}

TEST_F(PgmioDevInfo, BadSourcesAreRefusedByFileAndLineAndWriteNothing)
{
    const std::vector<std::string> lines = split_lines(m_table);
    auto without_last = [&] { return join_lines({lines.begin(), lines.end() - 1}); };
    auto with_extra = [&] {
        std::vector<std::string> more = lines;
        more.push_back(lines[3]);
        return join_lines(more);
    };
    // Replaces only the type row, whose spelling and field count are checked exactly.
    auto type_row = [&](const std::string& row) {
        std::vector<std::string> edited = lines;
        edited[0] = row;
        return join_lines(edited);
    };
    auto lower_types = [&] {
        std::string row = lines[0];
        gen_tolower(row);
        return type_row(row);
    };
    // The key row may be in another case; this is the one table in the list that must be accepted.
    auto lower_keys = [&] {
        std::vector<std::string> edited = lines;
        gen_tolower(edited[1]);
        return join_lines(edited);
    };
    // Changes one cell and leaves the rest of the table valid, so the message can only be about
    // that cell.
    auto cell = [&](const char* id, const char* key, const std::string& value) {
        return table_with_row(id, [&](std::vector<std::string>& f) { f[column_of(key)] = value; });
    };

    struct CASE
    {
        const char* name;
        std::string table;
        std::string parts;   // empty: the committed parts list
        const char* where;   // text the message must hold; null: the table is good
    };
    const std::string parts = test_read_file(m_folder.file("h/pgm_parts.txt"));
    const CASE cases[] = {
        {"key row in lower case", lower_keys(), "", nullptr},
        {"67 data rows", without_last(), "", "(67 data rows, 68 expected)"},
        {"69 data rows", with_extra(), "", ", line 71 (more than 68 data rows)"},
        {"type row in lower case", lower_types(), "", ", line 1 (column 1 must be of type DEVID_ENUM)"},
        {"77 fields", type_row(lines[0].substr(0, lines[0].rfind(','))), "", ", line 1 (77 fields, 78 expected)"},
        {"unknown family", cell("JOSTLEMAR", "family", "JOSTLEMAR_X"), "", "family \"JOSTLEMAR_X\": unknown name"},
        {"unknown enumeration", cell("JOSTLEMAR", "cmp_fbgen_start_block", "NPCF_BLOCK_NONE"), "", "unknown name"},
        {"device other than GENERIC", cell("GENERIC", "device", "TK2JV9"), "", "unknown name"},
        {"bool in lower case", cell("JOSTLEMAR", "use_sdm", "true"), "", "not empty, FALSE or TRUE"},
        {"number over 32 bits", cell("JOSTLEMAR", "n_iv_bits", "4294967296"), "", "not a 32-bit number"},
        {"text over 255 bytes", cell("JOSTLEMAR", "dummy_string", std::string(256, 'x')), "", "longer than 255"},
        {"configuration device over 16", cell("JOSTLEMAR", "cfg_dev", "ZPDQ256ZPDQ256ZPD"), "", "longer than 16"},
        {"two identifiers", cell("JOSTLEMAR", "pcf", "BOTH"), "", "exactly one of family"},
        {"no identifier", cell("JOSTLEMAR", "family", ""), "", "exactly one of family"},
        {"no generic family with a missing family",
         table_with_row("GENERIC", [](std::vector<std::string>& f) { f[0].clear(), f[1] = "NOT_GENERIC"; }), "",
         "(no row for family GENERIC)"},
        {"parts-list line of 6 fields", m_table, parts + "IRV1K01F17C6N IRV1K01 IRVO1K - 256 6\n",
         "pgm_parts.txt, line 698 (6 fields, 7 needed)"},
        {"parts-list unknown device", m_table, parts + "IRV1K01F17C6N NO_SUCH_DEVICE IRVO1K - 256 6 NONE\n",
         "pgm_parts.txt, line 698 (unknown device NO_SUCH_DEVICE)"},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The first case writes a database. Without this the check for an empty folder could not
        // show that a refused source wrote nothing.
        std::filesystem::remove(db_path());
        // Written afresh for each case, since some cases replace the list with a bad one.
        ASSERT_TRUE(test_write_file(m_folder.file("h/pgm_parts.txt"), c.parts.empty() ? parts : c.parts));
        MSG_TEST_CAPTURE capture;
        const bool generated = generate(c.table);
        EXPECT_EQ(generated, c.where == nullptr);
        if (c.where == nullptr)
            continue;
        // The exact list of names also shows that no temporary file was left behind.
        EXPECT_EQ(m_folder.names(), (std::vector<std::string>{"devinfo.csv", "h", "programmer"}));
        EXPECT_TRUE(std::filesystem::is_empty(m_folder.file("programmer")));
        const std::vector<MSG_TEST_RECORD> messages = capture.messages();
        // Reading stops at the first fault, so there is one message however many lines follow.
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].id, CRC_ERROR_ID);
        EXPECT_NE(messages[0].text.find(c.where), std::string::npos) << messages[0].text;
    }

    // A missing source table, or a FIFO nobody writes in its place, is one file error at once.
    const std::string fifo = m_folder.file("fifo.csv");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& source : {m_folder.file("none.csv"), fifo})
    {
        SCOPED_TRACE(source);
        MSG_TEST_CAPTURE capture;
        // The manager is called directly because `generate` would first write a good source file.
        PGMIO_DEV_INFO_MANAGER generator(true);
        ::alarm(10);  // a reader that waits for a writer ends the test here
        EXPECT_FALSE(generator.generate_device_database(FIO_PATH(source), FIO_PATH(db_path())));
        ::alarm(0);
        EXPECT_EQ(msg_test_count(MSG_TEST_ERROR), 1u);
        // An unreadable source is a file error and must not be reported as bad content.
        EXPECT_EQ(crc_errors(), 0u);
    }
    // A FIFO in place of the parts list is refused at once, as a broken one is.
    std::filesystem::remove(m_folder.file("h/pgm_parts.txt"));
    ASSERT_EQ(::mkfifo(m_folder.file("h/pgm_parts.txt").c_str(), 0600), 0);
    MSG_TEST_CAPTURE capture;
    ::alarm(10);
    // Opening a FIFO for reading normally waits for a writer. If that happened, the alarm signal
    // would end the process after 10 seconds instead of leaving the run hanging.
    EXPECT_FALSE(generate(m_table));
    ::alarm(0);
    ASSERT_EQ(msg_test_count(MSG_TEST_ERROR), 1u);
    EXPECT_EQ(capture.messages()[0].text, "Can't save or open file " + m_folder.file("h/pgm_parts.txt"));
}

// ---------------------------------------------------------------------------
// Damaged database files
// ---------------------------------------------------------------------------

namespace
{
// Returns the uncompressed payload. The stream starts at 44, after 40 header bytes and the 4-byte
// size, and ends before the two zero bytes, hence the length of file size less 46. `size` must be
// the full payload size, or uncompress reports an error.
std::string inflate(const std::string& file, std::size_t size)
{
    std::string payload(size, '\0');
    uLongf out = size;
    const std::string stream = file.substr(44, file.size() - 46);
    EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(payload.data()), &out,
                         reinterpret_cast<const Bytef*>(stream.data()), stream.size()),
              Z_OK);
    return payload;
}

// Rebuilds a file around a changed payload, keeping the first 40 header bytes. `size` is a
// parameter of its own so that a test can store one that does not match the payload.
std::string file_of(const std::string& header, const std::string& payload, std::uint32_t size)
{
    // compressBound gives the largest size the stream can take; compress then sets `n` to the real
    // one and the string is cut to it.
    uLongf n = compressBound(payload.size());
    std::string stream(n, '\0');
    EXPECT_EQ(::compress(reinterpret_cast<Bytef*>(stream.data()), &n, reinterpret_cast<const Bytef*>(payload.data()),
                       payload.size()),
              Z_OK);
    stream.resize(n);
    std::string file = header.substr(0, 40);
    for (int i = 0; i < 4; ++i)
        file.push_back(char(size >> (8 * i)));
    return file + stream + std::string(2, '\0');
}

// Overwrites four bytes in place, lowest byte first, so the offsets of everything behind them stay
// as they were.
void put_u32(std::string& data, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        data[at + i] = char(value >> (8 * i));
}
}  // namespace

TEST_F(PgmioDevInfo, DamagedDatabasesAreRefusedAsCorruptedAndAnswerNothing)
{
    ASSERT_TRUE(generate(m_table));
    const std::string good = test_read_file(db_path());
    // The casts through `uint8_t` matter: a plain char may be negative, and its sign would spread
    // over the higher bytes of the size.
    const std::uint32_t size = std::uint32_t(std::uint8_t(good[40])) | std::uint32_t(std::uint8_t(good[41])) << 8 |
                               std::uint32_t(std::uint8_t(good[42])) << 16 | std::uint32_t(std::uint8_t(good[43])) << 24;
    const std::string payload = inflate(good, size);
    // Offset in the payload where the lookup tables begin. They fill its end, right behind the
    // END2 mark, and the patches below count from here.
    const std::size_t tables = size - DEV_INFO_PROBE::get_table_size();
    ASSERT_EQ(payload.substr(tables - 4, 4), "END2");

    // Record 0 (the first family row): family at 12, pcf at 17, the first bool at 29.
    auto patched = [&](const std::function<void(std::string&)>& edit, std::uint32_t new_size = 0) {
        // Edits a copy of the uncompressed payload and compresses it again, so the stream itself
        // is intact and the reader has to notice the changed content. A `new_size` of 0 stands for
        // the true size.
        std::string data = payload;
        edit(data);
        return file_of(good, data, new_size != 0 ? new_size : std::uint32_t(data.size()));
    };
    // Overwrites bytes of the finished file at any offset, the compressed stream included, without
    // changing its length.
    auto with_header = [&](std::size_t at, const std::string& bytes) {
        std::string file = good;
        file.replace(at, bytes.size(), bytes);
        return file;
    };
    struct CASE
    {
        const char* name;
        std::string file;
    };
    // A value follows its one-byte code, so family is at 13 behind its code at 12, and the first
    // bool at 30. The first table has a one-byte code and a four-byte count, so the entry of
    // family 44 is at tables + 5 + 4 * 44; the value 68 is one past the last record. "stream cut"
    // takes 12 bytes off and puts two zeros back, which leaves the end bytes right and the stream
    // 10 bytes short.
    const CASE cases[] = {
        {"46 bytes", good.substr(0, 46)},
        {"wrong magic", with_header(0, "PGMIO_DX")},
        {"other source table", with_header(8, "f")},
        {"size one more", patched([](std::string&) {}, size + 1)},
        {"size one less", patched([](std::string&) {}, size - 1)},
        {"size beyond 68 records", patched([](std::string&) {}, 0xFFFFFFF0u)},
        {"size no more than the tables", patched([](std::string&) {}, DEV_INFO_PROBE::get_table_size())},
        {"stream damaged", with_header(good.size() / 2, std::string(1, char(~good[good.size() / 2])))},
        {"stream cut", good.substr(0, good.size() - 12) + std::string(2, '\0')},
        {"end bytes not zero", with_header(good.size() - 1, "\x01")},
        {"version 2", patched([](std::string& d) { put_u32(d, 0, 2); })},
        {"67 records", patched([](std::string& d) { put_u32(d, 4, 67); })},
        {"77 values", patched([](std::string& d) { put_u32(d, 8, 77); })},
        {"a code the field does not take", patched([](std::string& d) { d[12] = PGMIO_MANAGER_BOOL; })},
        {"a bool above 1", patched([](std::string& d) { d[30] = 2; })},
        {"a wrong string length", patched([](std::string& d) { d[18] = char(0xFF); })},
        {"family out of range", patched([](std::string& d) { put_u32(d, 13, 63); })},
        {"record end mark", patched([&](std::string& d) { d[d.find("END1")] = 'X'; })},
        {"database end mark", patched([&](std::string& d) { d[tables - 1] = '3'; })},
        {"table code", patched([&](std::string& d) { d[tables] = 9; })},
        {"table count", patched([&](std::string& d) { put_u32(d, tables + 1, 62); })},
        {"entry naming no record", patched([&](std::string& d) { put_u32(d, tables + 5 + 4 * 44, 68); })},
        {"data past the tables", patched([](std::string& d) { d.push_back('\0'); })},
    };
    // The same rebuild without a change reads.
    ASSERT_TRUE(test_write_file(db_path(), patched([](std::string&) {})));
    {
        // Shows that recompressing alone does no harm, so a refusal below comes from the change
        // made in that case.
        PGMIO_DEV_INFO_MANAGER manager;
        ASSERT_NE(manager.get_device_database(), nullptr);
    }
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(test_write_file(db_path(), c.file));
        MSG_TEST_CAPTURE capture;
        PGMIO_DEV_INFO_MANAGER manager;
        const std::vector<MSG_TEST_RECORD> messages = capture.messages();
        // The constructor reports the damage once; the lookups that follow add nothing and answer
        // null.
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].id, CRC_ERROR_ID);
        EXPECT_NE(messages[0].text.find(db_path()), std::string::npos);
        EXPECT_EQ(manager.get_device_database(), nullptr);
        EXPECT_EQ(std::unique_ptr<PGMIO_DEVICE_INFO>(manager.get_db_by_family(DEV_FAMILY_ENUM(44))), nullptr);
        EXPECT_EQ(std::unique_ptr<PGMIO_DEVICE_INFO>(manager.get_db_by_device(DEV_DEVICE_GENERIC)), nullptr);
        EXPECT_EQ(std::unique_ptr<PGMIO_DEVICE_INFO>(manager.get_db_by_part(DEV_PART_GENERIC)), nullptr);
    }

    // A missing file, a folder where the file should be, and a FIFO nobody writes there (refused
    // at once) cannot be read.
    std::filesystem::remove(db_path());
    for (const char* what : {"missing", "folder", "FIFO"})
    {
        SCOPED_TRACE(what);
        // Clears what the previous round made; the folder has to be gone before the FIFO can take
        // its name.
        std::filesystem::remove_all(db_path());
        if (std::string(what) == "folder")
            std::filesystem::create_directories(db_path());
        if (std::string(what) == "FIFO")
        {
            ASSERT_EQ(::mkfifo(db_path().c_str(), 0600), 0);
        }
        MSG_TEST_CAPTURE capture;
        ::alarm(10);  // a reader that waits for a writer ends the test here
        PGMIO_DEV_INFO_MANAGER manager;
        ::alarm(0);
        ASSERT_EQ(msg_test_count(MSG_TEST_ERROR), 1u);
        // The message for a file that cannot be read, in contrast to the id used above for one
        // that reads but is damaged.
        EXPECT_EQ(capture.messages()[0].text, "Can't save or open file " + db_path());
        EXPECT_EQ(std::unique_ptr<PGMIO_DEVICE_INFO>(manager.get_db_by_family(DEV_FAMILY_ENUM(44))), nullptr);
    }
}

// A manager reads the file as it is now, though another has just read an earlier one.
TEST_F(PgmioDevInfo, EachReadAnswersWhatTheFileHoldsNow)
{
    // Makes a new manager for each call, so each call reads the file again. It returns 0 when
    // there is no record, a value that neither table used here holds for this family.
    auto startup_tck = [] {
        PGMIO_DEV_INFO_MANAGER manager;
        const std::unique_ptr<PGMIO_DEVICE_INFO> record(manager.get_db_by_family(DEV_FAMILY_ENUM(44)));
        return record != nullptr ? record->jtag_program_startup_tck : 0u;
    };
    ASSERT_TRUE(generate(m_table));
    const std::string first = test_read_file(db_path());
    EXPECT_EQ(startup_tck(), 2000u);
    // The second read of an unchanged file must agree with the first.
    EXPECT_EQ(startup_tck(), 2000u);
    ASSERT_TRUE(generate(
        table_with_row("JOSTLEMAR", [](std::vector<std::string>& f) { f[column_of("jtag_program_startup_tck")] = "7"; })));
    EXPECT_EQ(startup_tck(), 7u);
    // Going back to the earlier content must bring back 2000 rather than the 7 read last.
    ASSERT_TRUE(test_write_file(db_path(), first));
    EXPECT_EQ(startup_tck(), 2000u);
    // A damaged copy of a file that read good is refused.
    std::string damaged = first;
    // Inverts one byte in the middle, so the damaged file has the same length as the good one.
    damaged[damaged.size() / 2] = char(~damaged[damaged.size() / 2]);
    ASSERT_TRUE(test_write_file(db_path(), damaged));
    MSG_TEST_CAPTURE capture;
    EXPECT_EQ(startup_tck(), 0u);
    EXPECT_EQ(crc_errors(), 1u);
}

// The file format checked by a reader written apart from this one.
TEST_F(PgmioDevInfo, FileLayoutAsAnIndependentReaderSeesIt)
{
    // Without Python 3 there is nothing to run the script with, so the test ends here.
    if (!outside_tool_installed(OUTSIDE_TOOL::PYTHON3, "the file is not read by the independent reader"))
        return;
    ASSERT_TRUE(generate(m_table));
    const std::string script = m_folder.file("check.py");
    // The table size in the script is three tables of 5 leading bytes each, plus 4 bytes an entry:
    // 15 + 4 * (63 families + 732 devices) = 3195, with 4 more for each part value. The header
    // digest is the MD5 of the source table as text, and the three leading numbers are version,
    // records and values.
    ASSERT_TRUE(test_write_file(script, R"(import hashlib, struct, sys, zlib
data = open(sys.argv[1], 'rb').read()
table = open(sys.argv[2], 'rb').read()
tables = 4 * int(sys.argv[3]) + 3195
assert data[:8] == b'PGMIO_DM', data[:8]
assert data[8:40].decode() == hashlib.md5(table).hexdigest(), data[8:40]
size, = struct.unpack('<I', data[40:44])
payload = zlib.decompress(data[44:-2])
assert len(payload) == size, (len(payload), size)
assert data[-2:] == b'\0\0'
assert struct.unpack('<III', payload[:12]) == (1, 68, 78), payload[:12]
assert payload[size - tables - 4:size - tables] == b'END2'
assert payload[size - tables] == 8
)"));
    // Arguments are the database, the committed table and the number of part values. The committed
    // file can stand for the generated copy because this test leaves the table unedited, so both
    // have the same digest.
    const std::string command = outside_tool_path(OUTSIDE_TOOL::PYTHON3) + " " + script + " " + db_path() + " " +
                                PGMIO_TEST_DATA_DIR + "/pgmio_dev_info.csv " + std::to_string(DEV_PART_MAX);
    // A failed assert makes Python exit with a non-zero status, which shows up here.
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

// ---------------------------------------------------------------------------
// The default configuration device of a constant set
// ---------------------------------------------------------------------------

TEST_F(PgmioDevInfo, DefaultConfigurationDeviceByFamilyGroupAndScheme)
{
    ASSERT_TRUE(generate(m_table));
    const auto fpga = pgmio_test_make_fbgen_fpga();  // its own default: "ZPDS16"
    struct CASE
    {
        int family, scheme;
        const char* name;
    };
    // HULM (14): "ZPDS4" in the database; JEBROV (8): "ZPDS64"; JOSTLEMAR (44): "ZPDQ256";
    // WICKENDER (6) and ASC (10): none.
    const CASE cases[] = {
        {14, 7, "ZPDS4"}, {14, 0, "ZPD4"},     {8, 13, "ZPDQ256"}, {8, 7, "ZPDS64"}, {8, 1, "ZPD16"},
        {6, 7, "ZPDS16"}, {6, 13, "ZPD16"},   {44, 0, "ZPDQ256"}, {10, 7, "ZPDS16"},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.family) + "/" + std::to_string(c.scheme));
        // The old text must be replaced, not kept or added to.
        std::string name = "old";
        fpga->get_default_cfg_dev(DEV_FAMILY_ENUM(c.family), PGMIO_CONFIG_SCHEME(c.scheme), &name);
        EXPECT_EQ(name, c.name);
    }

    // Without a database the set's own default stands, after the database's error.
    std::filesystem::remove(db_path());
    MSG_TEST_CAPTURE capture;
    std::string name;
    // The database is read during this call, not when the set was made, so removing the file just
    // before is enough to cause the error.
    fpga->get_default_cfg_dev(DEV_FAMILY_ENUM(10), PGMIO_CONFIG_SCHEME(0), &name);
    EXPECT_EQ(name, "ZPDS16");
    EXPECT_EQ(msg_test_count(MSG_TEST_ERROR), 1u);
}
