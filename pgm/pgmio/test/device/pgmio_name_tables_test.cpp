// Name tables of the shared programming headers.
#include "pgmio_name_tables.h"

#include "mem.h"

#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{
// Taking the array by reference lets N be deduced, so the vector gets the row count the compiler
// knows, and a plain pointer would not compile. No row may be null, because each is turned into a
// std::string.
template <size_t N>
std::vector<std::string> rows(const char* const (&table)[N])
{
    return std::vector<std::string>(std::begin(table), std::end(table));
}

// Tables of std::string end up in the same vector type as those of const char*, so one loop can
// check either kind.
template <size_t N>
std::vector<std::string> rows(const std::string (&table)[N])
{
    return std::vector<std::string>(std::begin(table), std::end(table));
}

struct TABLE
{
    const char* name;
    std::vector<std::string> rows;
    // Expected number of rows, written out by hand so that an added or dropped row shows up
    // against rows.size().
    size_t count;
    std::map<size_t, std::string> samples;  // row -> name, the last row included
    bool unique;                            // no name twice (the empty row aside)
    bool npcf_layout;                       // "", "DUMMY1", "DUMMY2", "DUMMY3" first
};
}  // namespace

TEST(PgmioNameTables, RowsCountsAndUniqueness)
{
    // The last sample of an entry sits at count - 1, as with 357 rows and row 356, so a table that
    // grows needs a new count and a new last sample. Samples further up can catch a shift that
    // leaves the count unchanged, such as one row inserted and another removed. PGMIO_BLOCK_NAMES
    // has npcf_layout false because "UNDEFINED" takes row 1 and pushes "DUMMY1" to row 2.
    // PGM_FLASH_OPERATION_FIELD_LABELS is not unique because "Name:" comes back at rows 5, 13, 21
    // and 31.
    const TABLE tables[] = {
        {"PGMIO_OB_DATA_NAMES", rows(PGMIO_OB_DATA_NAMES), 357,
         {{4, "RESERVED_AS_HIGH"}, {33, "JTAG_ID"}, {41, "ERROR_DETECTION"}, {46, "DECOMPRESSION"},
          {70, "DISABLE_COL_BITS_UPDATED"}, {222, "VCCHG_UNDERSHOOT_HYSTERYSIS"}, {356, "ERAM_HDR_SIZE"}},
         true, true},
        {"PGMIO_DYN_DATA_NAMES", rows(PGMIO_DYN_DATA_NAMES), 37,
         {{4, "ENCRYPTION_MODE"}, {10, "OPTION_BITS"}, {19, "EMODE_HOLDER"}, {36, "SECTOR_GROUP_HALF"}}, true, true},
        {"PGMIO_BLOCK_NAMES", rows(PGMIO_BLOCK_NAMES), 73,
         {{0, ""}, {1, "UNDEFINED"}, {2, "DUMMY1"}, {6, "CB_HEADER2"}, {33, "OPTION_BITS"}, {37, "CRAM"}, {38, "ERAM"},
          {39, "POSTAMBLE"}, {65, "HIP_BNMM"}, {72, "BITASM_GENERAL_DATA"}},
         true, false},
        {"PGMIO_BIT_VECTOR_TYPE_NAMES", rows(PGMIO_BIT_VECTOR_TYPE_NAMES), 19,
         {{0, "PGMIO OPTION FRAME"}, {3, "PGMIO CORE FRAME"}, {6, "PGMIO PADDING FRAME"}, {18, "PGMIO BITASM DATA"}},
         true, false},
        {"PGMIO_FBGEN_FRAME_NAMES", rows(PGMIO_FBGEN_FRAME_NAMES), 3,
         {{0, "FBGEN IOCSR FRAME"}, {2, "FBGEN ERAM FRAME"}}, true, false},
        {"PGMIO_DATA_KIND_NAMES", rows(PGMIO_DATA_KIND_NAMES), 19, {{4, "IOCSR"}, {18, "XQ_HIP_BNMM"}}, true, true},
        {"PGMIO_FRAME_SEQUENCE_NAMES", rows(PGMIO_FRAME_SEQUENCE_NAMES), 17,
         {{4, "ASSERT_ARIN"}, {16, "ERAM_SIZE"}}, true, true},
        {"PGMIO_FAMILY_KIND_NAMES", rows(PGMIO_FAMILY_KIND_NAMES), 14, {{4, "WOLMERKV"}, {13, "VIRKEL_IO"}}, true, true},
        {"PGM_FLASH_OPERATION_NAMES", rows(PGM_FLASH_OPERATION_NAMES), 6,
         {{0, "Write Register"}, {3, "Read Data"}, {5, "Custom"}}, true, false},
        {"PGM_FLASH_OPERATION_FIELD_LABELS", rows(PGM_FLASH_OPERATION_FIELD_LABELS), 40,
         {{0, "Name:"}, {4, "Command-Data(bus width):"}, {5, "Name:"}, {13, "Name:"}, {21, "Name:"}, {28, "Dummy clock cycle:"},
          {31, "Name:"}, {37, "Command-Address(bus width):"}, {38, ""}, {39, ""}},
         false, false},
        {"PGM_JIC_OPERATION_NAMES", rows(PGM_JIC_OPERATION_NAMES), 5,
         {{0, "Initialization"}, {3, "Verify/Blank-Check/Examine"}, {4, "Termination"}}, true, false},
        {"PGM_FLASH_VENDOR_NAMES", rows(PGM_FLASH_VENDOR_NAMES), 4, {{0, "Micron"}, {3, "Winbond"}}, true, false},
        {"PGM_FLASH_DENSITY_NAMES", rows(PGM_FLASH_DENSITY_NAMES), 12,
         {{0, "1Mb"}, {4, "16Mb"}, {11, "2048Mb"}}, true, false},
        {"PGM_FLASH_VOLTAGE_NAMES", rows(PGM_FLASH_VOLTAGE_NAMES), 2, {{0, "1.8V"}, {1, "3.0V/3.3V"}}, true, false},
        {"PGM_FLASH_DEVICE_KIND_NAMES", rows(PGM_FLASH_DEVICE_KIND_NAMES), 3,
         {{0, "SFL FLASH"}, {1, "HPS SPI"}, {2, "HPS NAND"}}, true, false},
        {"PGMIO_PARAMETER_NAMES", rows(PGMIO_PARAMETER_NAMES), 79,
         {{5, "CRAM_FRAME_COUNT"}, {6, "CRAM_BIT_COUNT"}, {54, "COL_AS_FRAME"}, {78, "BOSKO_PACKET_DELAY"}}, true, true},
        {"PGMIO_ARG_TYPE_NAMES", rows(PGMIO_ARG_TYPE_NAMES), 35,
         {{13, "CRAM_SOF_FRAME_TO_BS_FRAME_MAP"}, {20, "SOF_TO_EDCRC_MAP"}, {34, "CLK_NTW_SEGMENTS"}}, true, true},
        {"PGMIO_CFF_TYPE_NAMES", rows(PGMIO_CFF_TYPE_NAMES), 9, {{4, "PLLCFF"}, {8, "OSCCFF"}}, true, true},
        {"PGMIO_TILE_TYPE_NAMES", rows(PGMIO_TILE_TYPE_NAMES), 19,
         {{4, "L"}, {5, "M"}, {6, "D"}, {7, "C"}, {18, "FAKE_FLASH_IP"}}, true, true},
        {"PGMIO_REGION_KIND_NAMES", rows(PGMIO_REGION_KIND_NAMES), 76,
         {{0, ""}, {1, "CC_CS_0"}, {49, "CC_TS_22BUF"}, {75, "TR_W4_AR"}}, true, false},
        {"PGMIO_FLASH_SECTOR_NAMES", rows(PGMIO_FLASH_SECTOR_NAMES), 9,
         {{0, ""}, {1, "UFM1"}, {5, "CFM0"}, {8, "DONE_BITS"}}, true, false},
        {"PGMIO_SECURITY_OPTION_NAMES", rows(PGMIO_SECURITY_OPTION_NAMES), 43,
         {{0, ""}, {1, "RESERVED1"}, {20, "RESERVED20"}, {21, "AES_KEYS"}, {42, "MUDRY_RU"}}, true, false},
        {"PGMIO_SDM_NAMES", rows(PGMIO_SDM_NAMES), 322,
         {{0, "_INVALID__"}, {1, "WARMRST"}, {85, "MILIVOLT"}, {97, "0"}, {100, "3"}, {135, "AGGRESSIVE_ON"},
          {259, "HIP_BNMM"}, {320, "QSPI_FLASH"}, {321, "_MAX__"}},
         true, false},
    };
    for (const TABLE& t : tables)
    {
        // Adds the table's name to the failures below, which would otherwise not tell which entry
        // of the loop they belong to.
        SCOPED_TRACE(t.name);
        // Fatal, since operator[] below does no bounds check and a short table would be read past
        // its end. It ends the whole test, so the tables after a wrong count stay unchecked.
        ASSERT_EQ(t.rows.size(), t.count);
        for (const auto& [row, name] : t.samples)
            EXPECT_EQ(t.rows[row], name) << "row " << row;
        // Reading row 3 needs four rows; the shortest table with this flag, PGMIO_CFF_TYPE_NAMES,
        // has 9.
        if (t.npcf_layout)
        {
            EXPECT_EQ(t.rows[0], "");
            EXPECT_EQ(t.rows[1], "DUMMY1");
            EXPECT_EQ(t.rows[3], "DUMMY3");
        }
        if (t.unique)
        {
            std::set<std::string> seen;
            // The second member of insert()'s result is false when the name is already in the set.
            // Empty rows pass before the insert is reached, so several of them do not count as
            // repeats.
            for (const std::string& r : t.rows)
                EXPECT_TRUE(r.empty() || seen.insert(r).second) << "twice: " << r;
        }
    }
}

TEST(PgmioNameTables, EnumerationKindNamesAreTheCatalogueTables)
{
    // Addresses are compared, so both names must lead to one array; a second array with the same
    // texts would fail.
    EXPECT_EQ(&PGMIO_REGION_KIND_NAMES[0], &PGM_REGION_KIND_NAMES[0]);
    EXPECT_EQ(&PGMIO_FLASH_SECTOR_NAMES[0], &PGM_FLASH_SECTOR_NAMES[0]);
    EXPECT_EQ(&PGMIO_SECURITY_OPTION_NAMES[0], &PGM_SECURITY_OPTION_NAMES[0]);
    EXPECT_EQ(std::size(PGMIO_SECURITY_OPTION_NAMES), 43u);
}

TEST(PgmioNameTables, SingleTextsAndHelpTexts)
{
    // EXPECT_STREQ compares characters, where == on these pointers would compare addresses. Every
    // character counts, including the blank that ends PGM_SYMBOL_CHARACTERS.
    EXPECT_STREQ(PGMIO_CDF_KIND_NAME, "Chain Description File");
    EXPECT_STREQ(PGMIO_COF_KIND_NAME, "Conversion Setup File");
    EXPECT_STREQ(PGMIO_CFM_NAME, "CFM");
    EXPECT_STREQ(PGMIO_UFM_NAME, "UFM");
    EXPECT_STREQ(PGM_BUS_WIDTH_1_1_1, "1-1-1");
    EXPECT_STREQ(PGM_BUS_WIDTH_1_1, "1-1");
    EXPECT_STREQ(PGM_OPEN_TEXT, "Open");
    EXPECT_STREQ(PGM_LOAD_MEMORY_FILE_TEXT, "Load memory file");
    EXPECT_STREQ(PGM_SYMBOL_CHARACTERS, "@+-# ");
    // Only the form of the ids is fixed, 32 lowercase hex digits, so a changed id passes as long
    // as it keeps that form.
    for (const char* id : {PGMIO_NAME_TABLES_ID, PGMIO_MSG_TABLES_ID})
    {
        const std::string s(id);
        EXPECT_EQ(s.size(), 32u);
        EXPECT_EQ(s.find_first_not_of("0123456789abcdef"), std::string::npos);
    }
    EXPECT_NE(std::string(PGM_JIC_OPERATION_HELP_TEXTS[2])
                  .find("uses all erase actions specified between \"Erase data\" and \"End of data\" to decide"),
              std::string::npos);
    // rfind() with start position 0 can match only at the beginning, which makes this a prefix
    // test.
    EXPECT_EQ(std::string(PGM_JIC_OPERATION_HELP_TEXTS[0]).rfind("The Programmer engine performs the Initialization", 0), 0u);
    // As many help texts as PGM_JIC_OPERATION_NAMES has rows, with matching ends: row 0 is
    // Initialization and row 4 Termination in both.
    EXPECT_EQ(std::size(PGM_JIC_OPERATION_HELP_TEXTS), 5u);
    EXPECT_EQ(std::string(PGM_JIC_OPERATION_HELP_TEXTS[4]).rfind("The Programmer engine performs the Termination", 0), 0u);
}

TEST(PgmioNameTables, ModuleTagIsDeclaredWhileTheLibraryIsLoaded)
{
    // The test declares no tag itself, so "PGMIO" has to be declared before this body runs.
    EXPECT_TRUE(MEM_INITIALIZER::is_tag_declared("PGMIO"));
}
