// Serial-flash database: generation from a table, loading and matching, damaged files and
// tables, external flash entries and their dialogue.
#include "pgmio_flash_manager.h"

#include "cfg.h"
#include "cfg_test.h"
#include "fio.h"
#include "gen.h"
#include "gen_test.h"
#include "gristowe.h"
#include "msg_test.h"
#include "pgmio_flash_manager_fields.h"
#include "test_folder.h"
#include "test_outside_tool_skip.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <sstream>

namespace
{
// The first id reports a database or table whose content is refused, the second a database that
// cannot be opened as a file.
const unsigned INVALID_FILE_ID = 210001;
const unsigned MISSING_FILE_ID = 210126;

// Makes the encoding helpers and the prompt reachable from the tests. The third constructor
// argument is true here and in generate(), where no database has to exist, and false where a test
// loads one.
class FLASH_PROBE : public PGMIO_FLASH_MANAGER
{
public:
    FLASH_PROBE() : PGMIO_FLASH_MANAGER(true, 1, true, false) {}
    using PGMIO_FLASH_MANAGER::decode_ini;
    using PGMIO_FLASH_MANAGER::encode_ini;
    using PGMIO_FLASH_MANAGER::prompt_flash_info;
};

// One keyword per column, 31 in all, in the order of KEYS. Both lines are compared token by token,
// and an error names the line and the column.
const char* const TYPES =
    "STL_STRING,STL_STRING,bool,BYTE,BYTE,BYTE,BYTE,BYTE,BYTE,BYTE,bool,STL_STRING,bool,bool,bool,bool,bool,bool,"
    "BYTE,DWORD,DWORD,bool,bool,DWORD,DWORD,DWORD,BYTE,BYTE,BYTE,BYTE,BYTE";
const char* const KEYS =
    "MANUFACTURER_NAME,DEVICE_NAME,SILICON_ID,MEMORY_ID,MEMORY_ID_INDEX,MEMORY_TYPE,MEMORY_TYPE_INDEX,MFC_ID,"
    "MFC_ID_INDEX,DOVREL_ID,DEFAULT_DEV,INI,EXTENDED_MODE,MICRON_FLOW,SPANSION_FLOW,STARTUP_PROTECTED,AAI_MODE,"
    "FLAG_STATUS,DIE_COUNT,DEVICE_BIT_SIZE,DEVICE_SECTOR_BYTE,HALF_SIZE,BYTE4_ADDRESSING,BULK_ERASE_TIME,"
    "SEC_ERASE_TIME,PROGRAM_UTIME,PROTECTION_MASK,PROTECTION_VALUE,UNPROTECT_VALUE,PROTECTION_DIVISION,BOTTOM_VALUE";
// Tokens on a reserved line are counted: a line with just "0,0" is refused.
const char* const RESERVED = "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0";

// Flash lines: a silicon-id part, a variant pair of one name (the second the default), a part
// enabled only by PGM_ALLOW_QUIRK, and a part recognised by id bytes with the type not compared.
const char* const ROWS[] = {
    "Vendra,ZSC16,TRUE,0x14,0,0,-1,0,0,0x10,TRUE,NONE,FALSE,FALSE,FALSE,FALSE,FALSE,FALSE,1,1<<24,65536,FALSE,"
    "FALSE,40,3,5000,0x1C,0x1C,0,0x3,0x20",
    "Miltra,MQ256,FALSE,0x19,2,0xBA,1,0x20,0,0x18,FALSE,NONE,TRUE,TRUE,FALSE,FALSE,FALSE,TRUE,1,1<<28,65536,FALSE,"
    "TRUE,300,3,5000,0x5C,0,0,0x10,0x20",
    "Miltra,mq256,FALSE,0x19,2,0xBB,1,0x20,0,0x18,TRUE,none,TRUE,TRUE,FALSE,FALSE,FALSE,TRUE,1,1<<28,65536,FALSE,"
    "TRUE,300,3,7000,0x5C,0,0,0x10,0x20",
    "Quirk,QK64,FALSE,0x17,2,0x40,1,0xC2,0,0x16,TRUE,QUIRK,FALSE,FALSE,FALSE,FALSE,FALSE,FALSE,1,1<<26,65536,FALSE,"
    "FALSE,100,2,3000,0x1C,0,0,0x3,0",
    "Tesca,TS32,FALSE,0x16,2,0x00,-1,0xEF,0,0x15,TRUE,NONE,FALSE,FALSE,FALSE,FALSE,FALSE,FALSE,2,1<<25,4096,FALSE,"
    "FALSE,50,1,4000,0x1C,0,0,0x3,0"};

std::string table_text(const std::vector<std::string>& rows)
{
    std::string text = std::string(TYPES) + "\n" + KEYS + "\nfree text\n\n   \nfree, too\n" + RESERVED + "\n" +
                       RESERVED + "\n" + RESERVED + "\nanything at all\n";
    for (const std::string& row : rows)
        text += row + "\n";
    return text;
}

std::vector<std::string> default_rows() { return std::vector<std::string>(std::begin(ROWS), std::end(ROWS)); }

class FLASH_DB : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gen_set_device_db_fullpath(m_folder.path());
        std::filesystem::create_directories(m_folder.file("programmer"));
        // Settings such as PGM_ALLOW_QUIRK or an external flash entry change which records load,
        // so none may remain from an earlier test.
        cfg_test_clear_overrides();
    }
    void TearDown() override
    {
        cfg_test_clear_overrides();
        gen_test_reset();
    }
    std::string db_path() const { return m_folder.file("programmer/pgm_flash.pcf"); }
    // Writes the table to disk and converts it into the file that a manager constructed afterwards
    // loads. The result is false when the table is refused.
    bool generate(const std::string& table)
    {
        test_write_file(m_folder.file("table.csv"), table);
        PGMIO_FLASH_MANAGER offline(true, 1, true, false);
        return offline.generate_flash_database(FIO_PATH(m_folder.file("table.csv")), FIO_PATH(db_path()));
    }
    TEST_FOLDER m_folder{"pgmio_flash_db_"};
};

TEST_F(FLASH_DB, RoundTripLoadsEnabledRecordsAndMatchesIdBytes)
{
    ASSERT_TRUE(generate(table_text(default_rows())));
    // The tests use chain positions 0 to 2 of this manager, each with its own match.
    PGMIO_FLASH_MANAGER manager(true, 3, false, false);
    // The QUIRK record is off: the records after it close up.
    ASSERT_EQ(manager.get_flash_count(), 4u);
    const PGMIO_SFL_FLASH_INFO* records = manager.get_flash_database();
    EXPECT_EQ(records[0].device_name, "ZSC16");
    EXPECT_EQ(records[0].device_bit_size, 0x1000000u);
    // The table has -1 here, which a byte stores as 0xFF; such an index means that the memory type
    // is not compared.
    EXPECT_EQ(records[0].memory_type_index, 0xFF);
    EXPECT_EQ(records[0].bottom_value, 0x20);
    EXPECT_EQ(records[3].device_name, "TS32");
    // The table spells the default variant mq256, yet it is found as MQ256: the two rows count as
    // variants of one name, and the default flag picks the second.
    EXPECT_EQ(manager.get_default_flash("MQ256"), &records[2]);
    EXPECT_EQ(manager.get_default_flash("nothing"), nullptr);

    // With the silicon id flag set, the first byte alone identifies the part: 0x14 is the
    // MEMORY_ID of ZSC16 and its index is 0.
    const unsigned char silicon[3] = {0x14, 0, 0};
    EXPECT_TRUE(manager.flash_id_database_mapping(true, 0, silicon));
    EXPECT_EQ(manager.sfl_get_device_name(0), "ZSC16");
    // Without the silicon id the ZSC16 record is skipped; MQ256's second variant matches on
    // its type byte; TS32 matches whatever its type byte is.
    const unsigned char mq[3] = {0x20, 0xBB, 0x19};
    EXPECT_TRUE(manager.flash_id_database_mapping(false, 1, mq));
    EXPECT_EQ(manager.get_flash_mapping_index(1, false), 2u);
    EXPECT_EQ(manager.sfl_get_program_utime(1), 7000u);
    const unsigned char ts[3] = {0xEF, 0x77, 0x16};
    EXPECT_TRUE(manager.flash_id_database_mapping(false, 2, ts));
    EXPECT_EQ(manager.sfl_get_die_count(2), 2);
    // The maximum over the matched positions: 5000 for ZSC16, 7000 for MQ256 and 4000 for TS32.
    EXPECT_EQ(manager.sfl_get_chain_longest_program_utime(), 7000u);
    const unsigned char none[3] = {0x01, 0x02, 0x03};
    // A failed match also clears the TS32 match that position 2 had, so a stale record cannot be
    // read; asking for its data is then an internal error.
    EXPECT_FALSE(manager.flash_id_database_mapping(false, 2, none));
    EXPECT_EQ(manager.get_flash_mapping_index(2, true), PGMIO_FLASH_MANAGER::INVALID_DWORD);
    EXPECT_FATAL_INTERNAL_ERROR(manager.sfl_get_die_count(2), "index != INVALID_DWORD", "PGMIO");

    // The setting name is PGM_ALLOW_ followed by the INI column of the record. A new manager is
    // needed, since the filter works while loading. QK64 returns to its table place, index 3.
    cfg_set_on("PGM_ALLOW_QUIRK");
    PGMIO_FLASH_MANAGER allowed(true, 1, false, false);
    ASSERT_EQ(allowed.get_flash_count(), 5u);
    EXPECT_EQ(allowed.get_flash_database()[3].device_name, "QK64");
}

TEST_F(FLASH_DB, IndexAboveTwoNeverMatches)
{
    std::vector<std::string> rows = {std::string(ROWS[4])};
    // Exactly eight characters are exchanged, so the other columns stay where they are.
    rows[0].replace(rows[0].find(",0x16,2,"), 8, ",0x16,3,");  // memory_id_index 3
    ASSERT_TRUE(generate(table_text(rows)));
    PGMIO_FLASH_MANAGER manager(true, 1, false, false);
    ASSERT_EQ(manager.get_flash_count(), 1u);
    // The fourth byte equals the memory id, so a comparison at index 3 would succeed. The record
    // loads, but an index above 2 still never matches.
    const unsigned char id[4] = {0xEF, 0x00, 0x16, 0x16};
    EXPECT_FALSE(manager.flash_id_database_mapping(false, 0, id));
}

// Checks the file format with a second zlib implementation: 40 bytes of header, the payload size
// in four bytes, the zlib stream from byte 44 and two zero bytes at the end.
TEST_F(FLASH_DB, PythonInflatesThePayload)
{
    ASSERT_TRUE(generate(table_text(default_rows())));
    std::size_t strings = 0;
    for (const char* row : ROWS)
    {
        std::vector<std::string> tokens;
        std::stringstream in(row);
        for (std::string t; std::getline(in, t, ',');)
            tokens.push_back(t);
        // Columns 1, 2 and 12 are the strings, the only fields of varying length.
        strings += tokens[0].size() + tokens[1].size() + tokens[11].size();
    }
    // 16 bytes are the three head numbers and END2. A record has 81 bytes besides its text: 3
    // strings at 2, 10 bools at 2, 13 bytes at 2, 5 numbers at 5, and END1 at 4. All five rows
    // count, since QUIRK is filtered only on loading.
    const std::size_t expected = 16 + 81 * std::size(ROWS) + strings;
    const std::string script = outside_tool_path(OUTSIDE_TOOL::PYTHON3) +
                               " -c \"import sys,zlib,struct; d=open(sys.argv[1],'rb').read(); "
                               "p=zlib.decompress(d[44:len(d)-2]); "
                               "sys.exit(0 if len(p)==int(sys.argv[2])==struct.unpack('<I',d[40:44])[0] "
                               "and p[-4:]==b'END2' and d[-2:]==bytes(2) else 1)\" " +
                               db_path() + " " + std::to_string(expected);
    if (outside_tool_installed(OUTSIDE_TOOL::PYTHON3, "the payload is not inflated by python"))
    {
        EXPECT_EQ(std::system(script.c_str()), 0);
    }
    // Generating twice gives the same file.
    const std::string first = test_read_file(db_path());
    ASSERT_TRUE(generate(table_text(default_rows())));
    EXPECT_EQ(test_read_file(db_path()), first);
}

// Low byte first, whatever the byte order of the machine running the test.
std::string u32le(std::uint32_t v)
{
    return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
}

TEST_F(FLASH_DB, DamagedFilesLeaveAnEmptyDatabase)
{
    ASSERT_TRUE(generate(table_text(default_rows())));
    const std::string good = test_read_file(db_path());
    // The payload of the good file, to rebuild files around altered payloads.
    PGMIO_FLASH_MANAGER reference(true, 1, false, false);
    ASSERT_EQ(reference.get_flash_count(), 4u);

    // Takes the first 40 bytes from a good file and writes a matching size and a valid stream, so
    // a refusal can only come from the payload itself.
    auto with_payload = [&](const std::string& payload) {
        // Very short payloads grow when compressed, and the extra 64 bytes leave room for that.
        std::vector<unsigned char> packed(payload.size() * 2 + 64);
        unsigned long size = (unsigned long)packed.size();
        zlib_compress(packed.data(), &size, payload.data(), payload.size());
        return good.substr(0, 40) + u32le(std::uint32_t(payload.size())) +
               std::string(packed.begin(), packed.begin() + size) + std::string(2, '\0');
    };
    // A minimal payload of one record.
    auto record = [](const std::string& name, bool is_default, const std::string& ini) {
        std::string r;
        auto str = [&](const std::string& s) { r += char(2); r += char(s.size()); r += s; };
        str("Vendra");
        str(name);
        // The braces build a string of exactly these two characters, including the zero;
        // parentheses would select a constructor with another meaning.
        r += std::string{3, 0};
        for (int i = 0; i < 7; ++i)
            r += std::string{4, 1};
        r += std::string{3, char(is_default)};
        str(ini);
        for (int i = 0; i < 6; ++i)
            r += std::string{3, 0};
        r += std::string{4, 1};
        r += char(6) + u32le(1 << 24) + char(6) + u32le(65536);
        r += std::string{3, 0, 3, 0};
        for (int i = 0; i < 3; ++i)
            r += char(6) + u32le(5);
        for (int i = 0; i < 5; ++i)
            r += std::string{4, 0};
        return r + "END1";
    };
    // The head is version 1, the record count and the column count 31. Count and records are
    // passed separately so that a case can make them disagree.
    auto payload = [&](std::uint32_t count, const std::string& records) {
        return u32le(1) + u32le(count) + u32le(31) + records + "END2";
    };
    const std::string one = record("ZA", true, "NONE");
    // Pins the layout that the offsets below rely on: 81 fixed bytes plus the lengths of Vendra,
    // ZA and NONE.
    ASSERT_EQ(one.size(), 81u + 6 + 2 + 4);
    {
        test_write_file(db_path(), with_payload(payload(1, one)));
        PGMIO_FLASH_MANAGER sane(true, 1, false, false);
        ASSERT_EQ(sane.get_flash_count(), 1u) << "the hand-made payload itself must load";
    }

    std::string bad_bool = one;
    // The offset skips the manufacturer (2 + 6) and the device name (2 + 2), which leads to the
    // type byte of silicon_id; its value is one further.
    bad_bool[2 + 6 + 2 + 2 + 1] = 2;  // silicon_id value 2
    std::string bad_type = one;
    bad_type[2 + 6 + 2 + 2] = 4;  // silicon_id typed as a byte
    std::string long_string = one;
    // Offset 9 is the length byte of the device name. Fewer than 200 bytes follow it in the whole
    // payload.
    long_string[2 + 6 + 1] = char(200);  // device name running past the payload
    std::string zero_string = one;
    zero_string[1] = 0;

    struct CASE
    {
        const char* name;
        std::string file;
        unsigned id;
    };
    const std::string header = good.substr(0, 44);
    std::string wrong_id = good;
    // Byte 39 is the last one before the stored size, so a comparison that stops short of the full
    // identifier would miss this change.
    wrong_id[8 + 31] ^= 1;
    std::string wrong_size = good;
    wrong_size[40] += 1;
    std::string huge_size = good;
    // This sets the top byte of the size, giving more than 2 GB, which a stream of a few hundred
    // bytes cannot inflate to.
    huge_size[43] = char(0x7F);
    // The cases go from the outside in: file and header, stream, payload head, then single fields
    // and end marks. 46 bytes are the header and the two closing zeros with no stream between
    // them. In the last case ZA and za are one name, so it has two defaults.
    const std::vector<CASE> cases = {
        {"no file", "", MISSING_FILE_ID},
        {"46 bytes", good.substr(0, 46), INVALID_FILE_ID},
        {"magic", "PGMIO_FX" + good.substr(8), INVALID_FILE_ID},
        {"identifier", wrong_id, INVALID_FILE_ID},
        {"stored size", wrong_size, INVALID_FILE_ID},
        {"stored size beyond any inflation", huge_size, INVALID_FILE_ID},
        {"cut stream", good.substr(0, good.size() - 10), INVALID_FILE_ID},
        {"version", with_payload(u32le(2) + payload(1, one).substr(4)), INVALID_FILE_ID},
        {"no record", with_payload(payload(0, "")), INVALID_FILE_ID},
        {"columns", with_payload(u32le(1) + u32le(1) + u32le(30) + one + "END2"), INVALID_FILE_ID},
        {"count beyond the payload", with_payload(payload(2, one)), INVALID_FILE_ID},
        {"payload of the head only", with_payload(u32le(1) + u32le(0xFFFFFFFFu) + u32le(31)), INVALID_FILE_ID},
        {"bool value", with_payload(payload(1, bad_bool)), INVALID_FILE_ID},
        {"type byte", with_payload(payload(1, bad_type)), INVALID_FILE_ID},
        {"string past the end", with_payload(payload(1, long_string)), INVALID_FILE_ID},
        {"empty string", with_payload(payload(1, zero_string)), INVALID_FILE_ID},
        {"END1", with_payload(payload(1, one.substr(0, one.size() - 1) + "X")), INVALID_FILE_ID},
        {"END2", with_payload(payload(1, one).substr(0, 12 + one.size()) + "END3"), INVALID_FILE_ID},
        {"bytes after END2", with_payload(payload(1, one) + "x"), INVALID_FILE_ID},
        {"two defaults", with_payload(payload(2, one + record("za", true, "NONE"))), INVALID_FILE_ID},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The file of the previous case has to go, or the case without a file would load it.
        std::filesystem::remove(db_path());
        if (!c.file.empty())
            test_write_file(db_path(), c.file);
        MSG_TEST_CAPTURE capture;
        PGMIO_FLASH_MANAGER manager(true, 1, false, false);
        EXPECT_EQ(manager.get_flash_count(), 0u);
        EXPECT_EQ(manager.get_flash_database(), nullptr);
        EXPECT_EQ(msg_test_count(MSG_TEST_ERROR, c.id), 1u);
        // Damage in a file is reported as one user error and must not surface as an internal
        // error.
        EXPECT_EQ(msg_test_count(MSG_TEST_INTERNAL_ERROR), 0u);
        const unsigned char id[3] = {1, 1, 1};
        // Matching has to stay callable on an empty database and just find nothing.
        EXPECT_FALSE(manager.flash_id_database_mapping(false, 0, id));
    }

    // A FIFO nobody writes in place of the database is refused at once, as a missing file is.
    std::filesystem::remove(db_path());
    ASSERT_EQ(::mkfifo(db_path().c_str(), 0600), 0);
    {
        MSG_TEST_CAPTURE capture;
        ::alarm(10);  // a reader that waits for a writer ends the test here
        PGMIO_FLASH_MANAGER manager(true, 1, false, false);
        ::alarm(0);
        EXPECT_EQ(manager.get_flash_count(), 0u);
        EXPECT_EQ(msg_test_count(MSG_TEST_ERROR, MISSING_FILE_ID), 1u);
    }
    std::filesystem::remove(db_path());

    // A name without a default record is reported and the load completes.
    test_write_file(db_path(), with_payload(payload(1, record("ZB", false, "NONE"))));
    MSG_TEST_CAPTURE capture;
    PGMIO_FLASH_MANAGER manager(true, 1, false, false);
    // The record is kept although its name has no default; only the report tells of it.
    EXPECT_EQ(manager.get_flash_count(), 1u);
    EXPECT_EQ(msg_test_count(MSG_TEST_INTERNAL_ERROR), 1u);
}

TEST_F(FLASH_DB, BadTablesWriteNothing)
{
    struct CASE
    {
        const char* name;
        std::string table;
        const char* where;
    };
    auto with_row0 = [](const std::string& replace, const std::string& by) {
        std::string row = ROWS[0];
        row.replace(row.find(replace), replace.size(), by);
        return table_text({row});
    };
    std::string types = table_text(default_rows());
    types.replace(0, 10, "String");
    std::string keys = table_text(default_rows());
    keys.replace(keys.find("DEVICE_NAME"), 11, "DEVICE_NAM");
    std::string short_reserved = table_text(default_rows());
    short_reserved.replace(short_reserved.find(RESERVED), std::string(RESERVED).size(), "0,0");
    // The numeric limits are tested just past 32 bits: 4294967296 is 2^32, and 256<<24 is 2^8 *
    // 2^24, the same value. Removing ",0x20" takes away the last column and leaves 30 tokens.
    const std::vector<CASE> cases = {
        {"type keyword", types, "line 1, column 1"},
        {"key", keys, "line 2, column 2"},
        {"reserved line with 2 tokens", short_reserved, "line 7"},
        {"30 tokens", with_row0(",0x20", ""), "line 11"},
        {"bool", with_row0("TRUE", "True"), "line 11, column 3"},
        {"number", with_row0("0x14", "1x4"), "line 11, column 4"},
        {"hex past 32 bits", with_row0("0x14", "0x123456789"), "line 11, column 4"},
        {"decimal past 32 bits", with_row0(",40,", ",4294967296,"), "line 11, column 24"},
        {"shift past 32 bits", with_row0("1<<24", "256<<24"), "line 11, column 20"},
        {"misplaced 0x", with_row0("0x14", "10x4"), "line 11, column 4"},
        {"misplaced <<", with_row0("1<<24", "<<24"), "line 11, column 20"},
        {"string over 255 bytes", with_row0("Vendra", std::string(256, 'V')), "line 11, column 1"},
        {"no flash line", table_text({}), "no flash line"},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(db_path());
        MSG_TEST_CAPTURE capture;
        EXPECT_FALSE(generate(c.table));
        EXPECT_FALSE(std::filesystem::exists(db_path()));
        const auto messages = capture.messages();
        // A refused table stops at its first error, so there is exactly one message.
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].id, INVALID_FILE_ID);
        EXPECT_NE(messages[0].text.find(c.where), std::string::npos) << messages[0].text;
    }
    // A FIFO nobody writes in place of the table is refused at once with a file error.
    const std::string fifo = m_folder.file("fifo.csv");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    {
        MSG_TEST_CAPTURE capture;
        PGMIO_FLASH_MANAGER offline(true, 1, true, false);
        ::alarm(10);  // a reader that waits for a writer ends the test here
        EXPECT_FALSE(offline.generate_flash_database(FIO_PATH(fifo), FIO_PATH(db_path())));
        ::alarm(0);
        EXPECT_FALSE(std::filesystem::exists(db_path()));
        const auto messages = capture.messages();
        ASSERT_EQ(messages.size(), 1u);
        // A table that cannot be read gives a file error, while one with bad content gives
        // INVALID_FILE_ID.
        EXPECT_EQ(messages[0].name, "EPGMIO_FILE_IO_ERROR");
    }
    // A string of 255 bytes is the longest that fits.
    EXPECT_TRUE(generate(table_text({std::string(ROWS[0]).replace(0, 6, std::string(255, 'V'))})));
}

TEST(FLASH_NUMBERS, ParserForms)
{
    struct CASE
    {
        const char* token;
        std::uint32_t value;
        bool valid;
    };
    // Negative numbers are returned as their 32-bit pattern, so -1 is 0xFFFFFFFF. The token 1<<33
    // gives 2, the same as a shift by 33 - 32 = 1. A refused token gives 0.
    const CASE cases[] = {
        {"-1", 0xFFFFFFFFu, true}, {"0x20", 0x20, true},     {"0xFFFFFFFF", 0xFFFFFFFFu, true},
        {"1<<24", 0x1000000, true}, {"1<<33", 2, true},       {"4294967295", 0xFFFFFFFFu, true},
        {"-2147483648", 0x80000000u, true}, {"", 0, false}, {"0x", 0, false},
        {"x0x1", 0, false},         {"0x1g", 0, false},       {"abc", 0, false},
        {"12a", 0, false},          {"1<<", 0, false},        {"<<1", 0, false},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.token);
        // Starts as true, so a refused token passes only if the parser itself clears the flag.
        bool valid = true;
        EXPECT_EQ(PGMIO_FLASH_MANAGER::get_dword_from_string(c.token, &valid), c.value);
        EXPECT_EQ(valid, c.valid);
    }
}

// ---------------------------------------------------------------------------
// External flash entries
// ---------------------------------------------------------------------------

// The answers for one flash, in prompt order.
std::string answers(const std::string& indices = "0 1 2", const std::string& density = "256",
                    const std::string& divisor = "3")
{
    std::istringstream in(indices);
    std::string id_index, type_index, mfc_index;
    in >> id_index >> type_index >> mfc_index;
    // Ids, masks and the divisor are entered in hex, density in megabits and the sector in
    // kilobytes. So 19 becomes 25, BA 186, 256 becomes 268435456 bits and 64 becomes 65536 bytes.
    // The last answer is a bit number: 5 is stored as 1 << 5 = 32.
    return "Extra xq512 19 " + id_index + " BA " + type_index + " 20 " + mfc_index + " y N n N N Y 1 " + density +
           " 64 300 3 5000 5C 0 0 " + divisor + " 5\n";
}

// Feeds the dialogue from a string and collects what it prints. While an object lives, everything
// written to std::cout goes to it, so tests keep its scope short or use it to catch a message.
struct STDIO_SCRIPT
{
    explicit STDIO_SCRIPT(const std::string& input) : m_in(input)
    {
        // Exchanging the buffer also clears the stream's error state, so a script that ended early
        // does not spoil the next one.
        m_old_in = std::cin.rdbuf(m_in.rdbuf());
        m_old_out = std::cout.rdbuf(m_out.rdbuf());
    }
    ~STDIO_SCRIPT()
    {
        // The old buffers have to be back before the string streams are destroyed, or std::cin and
        // std::cout would point to freed memory. The destructor body runs before the members go.
        std::cin.rdbuf(m_old_in);
        std::cout.rdbuf(m_old_out);
    }
    std::string output() const { return m_out.str(); }
    std::istringstream m_in;
    std::ostringstream m_out;
    std::streambuf* m_old_in;
    std::streambuf* m_old_out;
};

std::string ini_value_of(const std::string& output)
{
    const std::size_t at = output.find("INI : ");
    if (at == std::string::npos)
        return std::string();
    // 6 is the length of the mark "INI : ". The value runs to the end of that line.
    return output.substr(at + 6, output.find('\n', at) - at - 6);
}

TEST_F(FLASH_DB, DialogueLineLoadsAsRecordZero)
{
    std::string output;
    {
        // Two flashes are entered. The second leaves its type uncompared with index -1 and uses
        // 1F, the largest divisor accepted here; 20 is refused in RefusedAnswers.
        STDIO_SCRIPT script("2\n" + answers("2 1 0") + answers("1 -1 0", "128", "1F"));
        FLASH_PROBE probe;
        probe.gen_flash_ini();
        output = script.output();
    }
    EXPECT_NE(output.find("@EXTRA@XQ512@0@25@2@186@1@32@0@32@1@NONE@1@0@0@0@0@1@1@268435456@65536@0@1@300@3@5000@"
                          "92@0@0@3@32@\n"),
              std::string::npos)
        << output;
    // The second flash: type not compared (255), 128 Mbit keeps 3-byte addressing.
    EXPECT_NE(output.find("@186@255@32@0@32@1@NONE@1@0@0@0@0@1@1@134217728@65536@0@0@"), std::string::npos) << output;
    const std::string value = ini_value_of(output);
    ASSERT_FALSE(value.empty()) << output;
    // The value uses an alphabet of 64 characters, six bits each, with no character that would
    // need quoting in a setting.
    EXPECT_EQ(value.find_first_not_of("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz-_"),
              std::string::npos);

    ASSERT_TRUE(generate(table_text(default_rows())));
    cfg_set_value("PGM_EXT_SPI_FLASH_ENTRY", value.c_str());
    PGMIO_FLASH_MANAGER manager(true, 1, false, false);
    // Four enabled table records and one external one. Although two flashes were entered, record 1
    // is already ZSC16.
    ASSERT_EQ(manager.get_flash_count(), 5u);
    const PGMIO_SFL_FLASH_INFO& first = manager.get_flash_database()[0];
    EXPECT_EQ(first.device_name, "XQ512");
    EXPECT_EQ(first.device_bit_size, 256u << 20);
    EXPECT_TRUE(first.byte4_addressing);
    EXPECT_EQ(manager.get_flash_database()[1].device_name, "ZSC16");
    // Record 0 is tried first: MQ256 carries the same id bytes.
    const unsigned char id[3] = {0x20, 0xBA, 0x19};
    ASSERT_TRUE(manager.flash_id_database_mapping(false, 0, id));
    EXPECT_EQ(manager.get_flash_mapping_index(0, false), 0u);

    // A value with a foreign character loads no external flash.
    cfg_set_value("PGM_EXT_SPI_FLASH_ENTRY", (value.substr(0, 5) + "!" + value.substr(6)).c_str());
    STDIO_SCRIPT quiet("");
    PGMIO_FLASH_MANAGER without(true, 1, false, false);
    EXPECT_EQ(without.get_flash_count(), 4u);
    EXPECT_NE(quiet.output().find("Invalid INI decoding\n"), std::string::npos);
}

TEST(FLASH_DIALOGUE, RefusedAnswers)
{
    struct CASE
    {
        const char* name;
        std::string input;
        const char* tail;  // what the output ends with
    };
    std::string long_name = answers();
    long_name.replace(0, 5, std::string(20, 'E'));
    std::string yes = answers();
    yes.replace(yes.find(" y "), 3, " YES ");
    // 384 is 256 + 128, so two bits are set.
    std::string density = answers("0 1 2", "384");
    std::string hex_digits = answers();
    // After the leading zero nine digits remain, and 0xBA0000000 does not fit in 32 bits.
    hex_digits.replace(hex_digits.find(" BA "), 4, " 0BA0000000 ");
    // Each case changes one answer of a dialogue that is otherwise accepted, so the refusal can be
    // put down to that answer.
    const std::vector<CASE> cases = {
        {"count 0", "0\n", "Invalid input or too many flash to define\n"},
        {"count 4", "4\n", "Invalid input or too many flash to define\n"},
        {"count text", "two\n", "Invalid input or too many flash to define\n"},
        {"name too long", "1\n" + long_name, "Empty name or name too long\nInvalid input\n"},
        {"YES", "1\n" + yes, "Invalid input\n"},
        {"density not a power of two", "1\n" + density, "Invalid input\n"},
        {"nine hex digits", "1\n" + hex_digits, "Invalid input\n"},
        {"same three indices", "1\n" + answers("1 1 1"),
         "Memory ID, Memory Type and Manufacturer ID index cannot be at the same location"},
        // Loading would drop these entries, so the dialogue refuses them.
        {"indices 0 0 1", "1\n" + answers("0 0 1"), "Invalid input\n"},
        {"divisor 0x20", "1\n" + answers("0 1 2", "256", "20"), "Invalid input\n"},
        {"bottom bit 0x28", "1\n" + answers().substr(0, answers().size() - 2) + "28\n", "Invalid input\n"},
        {"end of input", "1\nExtra", "Invalid input\n"},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.name);
        STDIO_SCRIPT script(c.input);
        FLASH_PROBE probe;
        probe.gen_flash_ini();
        const std::string out = script.output();
        // Without this check a short output would make the start position below wrap around, and
        // substr would throw.
        ASSERT_GE(out.size(), std::strlen(c.tail)) << out;
        EXPECT_EQ(out.substr(out.size() - std::strlen(c.tail)), c.tail) << out;
        // A refused dialogue must not print a value that could be copied into the settings.
        EXPECT_EQ(out.find("INI : "), std::string::npos);
    }
}

// The line is compressed with zlib and written in six-bit characters. The repeated words in the
// second entry give the compression something to shorten.
TEST(FLASH_ENCODING, RoundTripAndPythonDecodes)
{
    const std::string line = "@A@B@0@25@0@186@1@32@2@32@1@NONE@1@0@0@0@0@1@1@268435456@65536@0@1@300@3@5000@92@0@0@3@32@;"
                             "@second entry text that repeats repeats repeats@;";
    STDIO_SCRIPT quiet("");
    const std::string encoded = FLASH_PROBE::encode_ini(line);
    ASSERT_FALSE(encoded.empty());
    EXPECT_EQ(FLASH_PROBE::decode_ini(encoded), line);
    // A line too short to be compressed into twice its length cannot be encoded.
    EXPECT_EQ(FLASH_PROBE::encode_ini("a"), "");
    EXPECT_NE(quiet.output().find("Fail to generate INI because of compression failure\n"), std::string::npos);
    // Half of the text still has valid characters but ends in the middle of the stream, so
    // decoding gives an empty string and no partial line.
    EXPECT_EQ(FLASH_PROBE::decode_ini(encoded.substr(0, encoded.size() / 2)), "");
    // Rebuilds the bytes independently: character i supplies bits 6i to 6i + 5 of one long number,
    // lowest first, so four characters make three bytes. Bits left over at the end that fill no
    // byte are dropped.
    const std::string script =
        outside_tool_path(OUTSIDE_TOOL::PYTHON3) +
        " -c \"import sys,zlib; a='0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz-_'; v=sys.argv[1]; "
        "n=0\nfor i,c in enumerate(v): n|=a.index(c)<<(6*i)\n"
        "b=n.to_bytes(len(v)*6//8+1,'little')[:len(v)*6//8]; "
        "sys.exit(0 if zlib.decompress(b)==sys.argv[2].encode() else 1)\" " +
        encoded + " '" + line + "'";
    if (outside_tool_installed(OUTSIDE_TOOL::PYTHON3, "the encoded line is not decoded by python"))
    {
        EXPECT_EQ(std::system(script.c_str()), 0);
    }
}
}  // namespace
