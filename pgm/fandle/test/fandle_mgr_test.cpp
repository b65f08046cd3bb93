/*
 * Checks the flash managers, the HPS manager and the type-name lookups. A flash manager is built
 * on the first get_mgr() call from the user rows in the ini file, followed by the built-in rows
 * that the switches allow, and then stays unchanged until delete_mgr(). Tests therefore write
 * sections and set switches before get_mgr(), or delete the manager to make it look again. The
 * type-name tests need neither file nor manager and check the static tables in both directions,
 * number to name and name to number.
 */
#include "fandle_mgr.h"
#include "fandle_test_support.h"

#include "cfg.h"
#include "msg.h"
#include "msg_test.h"

#include <algorithm>

namespace
{
// Adds the managers to the folder fixture. They outlive a test, so without the cleanup the next
// test would get lists built from this test's file and switches.
class FlashManagers : public FANDLE_MODULE_DIR_TEST
{
protected:
    void TearDown() override
    {
        // Deleting works for managers a test has not built. The base class comes last, so the
        // managers are gone before it does its own cleanup.
        FANDLE_HPS_MGR::delete_mgr();
        FANDLE_HPS_NAND_MGR::delete_mgr();
        FANDLE_HPS_SPI_MGR::delete_mgr();
        FANDLE_SFL_FLASH_MGR::delete_mgr();
        FANDLE_MODULE_DIR_TEST::TearDown();
    }
};

// Copies the names out of the rows, so lists can be compared by content instead of by pointer.
std::vector<std::string> sfl_names(const std::vector<FANDLE_SFL_FLASH_STRUCTURE*>& list)
{
    std::vector<std::string> names;
    for (const FANDLE_SFL_FLASH_STRUCTURE* row : list)
        names.push_back(row->unique_device_name);
    return names;
}

// Takes the expected names from the built-in table by row index, which keeps the expected order
// tied to the table.
std::vector<std::string> sfl_table_names(std::initializer_list<int> rows)
{
    std::vector<std::string> names;
    for (int row : rows)
        names.push_back(FANDLE_SFL_FLASH_TABLE[row].unique_device_name);
    return names;
}

// The 39 rows that are listed with no switch on. Indexes left out, such as 3, 10 and 31, belong to
// rows that need a switch.
std::vector<std::string> ungated_rows()
{
    return sfl_table_names({0,  1,  2,  4,  5,  6,  7,  8,  9,  11, 13, 16, 18, 21, 22, 23, 24, 25, 26, 27,
                            28, 29, 30, 33, 34, 35, 36, 37, 38, 39, 40, 42, 43, 44, 46, 47, 48, 49, 50});
}

TEST_F(FlashManagers, WithoutAFileTheListsHoldTheBuiltInRows)
{
    const FANDLE_HPS_NAND_MGR* nand = FANDLE_HPS_NAND_MGR::get_mgr();
    // An ASSERT, because the loop below indexes ten entries of this list.
    ASSERT_EQ(nand->get_list().size(), 10u);
    EXPECT_TRUE(nand->get_user_list().empty());
    for (std::uint32_t i = 0; i < 10; ++i)
    {
        EXPECT_EQ(nand->get_list()[i]->device_id, FANDLE_HPS_NAND_TABLE[i].device_id);
        // The copy's field table points at the copy.
        EXPECT_EQ(nand->get_list()[i]->param_ptr[2], &nand->get_list()[i]->flash_byte_size);
    }

    const FANDLE_HPS_SPI_MGR* spi = FANDLE_HPS_SPI_MGR::get_mgr();
    ASSERT_EQ(spi->get_list().size(), 27u);
    EXPECT_TRUE(spi->get_user_list().empty());
    EXPECT_EQ(spi->get_list()[0]->name, "QSPI_64");
    EXPECT_EQ(spi->get_list()[26]->manufacturer, "GIGADEVICE");

    const FANDLE_SFL_FLASH_MGR* sfl = FANDLE_SFL_FLASH_MGR::get_mgr();
    EXPECT_EQ(sfl_names(sfl->get_list()), ungated_rows());
    EXPECT_TRUE(sfl->get_user_list().empty());
    // A second call returns the same object, so pointers into its lists stay usable between calls.
    EXPECT_EQ(FANDLE_SFL_FLASH_MGR::get_mgr(), sfl);
}

TEST_F(FlashManagers, SwitchesListTheirGatedRowsInTableOrder)
{
    // Has to be set before the first get_mgr() of this test, which fixes the list.
    cfg_set_on("PGM_ALLOW_MT25Q", true);
    const std::vector<std::string> names = sfl_names(FANDLE_SFL_FLASH_MGR::get_mgr()->get_list());
    // The switch adds five rows to the 39 that need none.
    EXPECT_EQ(names.size(), 44u);
    // Gives the position of a name, or names.size() if it is not listed. The last two checks rely
    // on that: below the size means found, equal to it means absent.
    auto at = [&](const char* name) { return std::find(names.begin(), names.end(), name) - names.begin(); };
    // Direct neighbours show that a row let in by a switch sits at its table position and is not
    // appended at the end. A missing first name would fail too, since its position plus one lies
    // beyond the list.
    EXPECT_EQ(at("MT25QL256") + 1, at("ZPDQ256"));
    EXPECT_EQ(at("MT25QU256") + 1, at("ZPDQL256"));
    EXPECT_LT(at("MT25QU01G"), static_cast<std::ptrdiff_t>(names.size()));
    EXPECT_EQ(at("N25Q512"), static_cast<std::ptrdiff_t>(names.size()));

    // Switches are read when the manager is built.
    cfg_set_on("PGM_ALLOW_MT25Q", false);
    cfg_set_on("PGM_ALLOW_ZPDS32", true);
    EXPECT_EQ(FANDLE_SFL_FLASH_MGR::get_mgr()->get_list().size(), 44u);
    // Without this, get_mgr() would hand back the manager built under the earlier switch.
    FANDLE_SFL_FLASH_MGR::delete_mgr();
    // The 39 plain rows plus 3, 31, 32, 41 and 45. The rows of the first switch are gone again, so
    // the total is 44 once more.
    std::vector<std::string> expected = sfl_table_names({0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  11, 13, 16, 18, 21,
                                                         22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36,
                                                         37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50});
    EXPECT_EQ(sfl_names(FANDLE_SFL_FLASH_MGR::get_mgr()->get_list()), expected);
}

TEST_F(FlashManagers, UserRowsComeFirstAndAreTakenAsStored)
{
    FANDLE_SFL_FLASH_STRUCTURE big = FANDLE_SFL_FLASH_TABLE[1];
    big.unique_device_name = "USER_BIG";
    big.ini = "MT25Q";  // gated names do not gate user rows
    // 0x10000000 bits are 32 MiB, more than the 16 MiB that three address bytes can reach. The
    // 0x8000000 bits of the small row are exactly 16 MiB and still fit.
    big.device_bit_size = 0x10000000;
    FANDLE_SFL_FLASH_STRUCTURE small = big;
    small.unique_device_name = "USER_SMALL";
    small.device_bit_size = 0x8000000;
    // The file holds the opposite of the derived value in both records.
    big.byte4_addressing = false;
    // If the stored flag were taken over, both checks on byte4_addressing below would fail. The
    // manager works it out from the device size instead.
    small.byte4_addressing = true;
    BYTES section = encode_section(FANDLE_SFL_FLASH_TAG, std::vector<FANDLE_SFL_FLASH_STRUCTURE>{big, small},
                                   FANDLE_SFL_FLASH_PARAM_COUNT, FANDLE_SFL_FLASH_PARAM_TYPE);
    ASSERT_TRUE(write_section(FANDLE_FLASH_INI_SFL_FLASH, section));

    const FANDLE_SFL_FLASH_MGR* sfl = FANDLE_SFL_FLASH_MGR::get_mgr();
    ASSERT_EQ(sfl->get_user_list().size(), 2u);
    // Two user rows in front of the 39 built-in ones.
    ASSERT_EQ(sfl->get_list().size(), 41u);
    // Both lists hold the same pointer, so a user row is one object with two entries, not two
    // copies.
    EXPECT_EQ(sfl->get_list()[0], sfl->get_user_list()[0]);
    EXPECT_EQ(sfl->get_list()[0]->unique_device_name, "USER_BIG");
    EXPECT_TRUE(sfl->get_list()[0]->byte4_addressing);
    EXPECT_EQ(sfl->get_list()[1]->unique_device_name, "USER_SMALL");
    EXPECT_FALSE(sfl->get_list()[1]->byte4_addressing);
    // The built-in rows start right after the user rows, again from the top of the table.
    EXPECT_EQ(sfl->get_list()[2]->unique_device_name, "ZPDS1");
}

TEST_F(FlashManagers, UserRowsAreReadUpToTheFirstIncompleteRecord)
{
    // Rows 3 and 20 are told apart later by fields other than the new names, which shows that
    // whole records were decoded.
    FANDLE_HPS_SPI_STRUCTURE a = FANDLE_HPS_SPI_TABLE[3];
    a.name = "MY_QSPI_A";
    FANDLE_HPS_SPI_STRUCTURE b = FANDLE_HPS_SPI_TABLE[20];
    b.name = "MY_QSPI_B";
    BYTES spi = encode_section(FANDLE_HPS_SPI_TAG, std::vector<FANDLE_HPS_SPI_STRUCTURE>{a, b},
                               FANDLE_HPS_SPI_PARAM_COUNT, FANDLE_HPS_SPI_PARAM_TYPE);
    // Three bytes are too few for a record, so reading stops there and keeps the two records
    // before them.
    spi.insert(spi.end(), {0x20, 0xBA, 0x19});  // stray bytes after two records
    ASSERT_TRUE(write_section(FANDLE_FLASH_INI_HPS_SPI, spi));

    FANDLE_HPS_NAND_STRUCTURE n1(0x2C, 0x68, 0x100000000ull);
    FANDLE_HPS_NAND_STRUCTURE n2(0x01, 0xF1, 0x8000000);
    BYTES nand = encode_section(FANDLE_HPS_NAND_TAG, std::vector<FANDLE_HPS_NAND_STRUCTURE>{n1, n2},
                                FANDLE_HPS_NAND_PARAM_COUNT, FANDLE_HPS_NAND_PARAM_TYPE);
    // The section now ends inside the second record. That record is dropped as a whole, and the
    // complete first one is kept.
    nand.resize(nand.size() - 3);  // the last field of the second record is cut short
    ASSERT_TRUE(write_section(FANDLE_FLASH_INI_HPS_NAND, nand));

    const FANDLE_HPS_SPI_MGR* spi_mgr = FANDLE_HPS_SPI_MGR::get_mgr();
    ASSERT_EQ(spi_mgr->get_user_list().size(), 2u);
    // 27 built-in rows plus the two user rows.
    ASSERT_EQ(spi_mgr->get_list().size(), 29u);
    EXPECT_EQ(spi_mgr->get_list()[0]->name, "MY_QSPI_A");
    EXPECT_EQ(spi_mgr->get_list()[0]->ext_siid, 0x44u);
    EXPECT_EQ(spi_mgr->get_list()[1]->name, "MY_QSPI_B");
    EXPECT_EQ(spi_mgr->get_list()[1]->page_byte_size, 512u);
    EXPECT_EQ(spi_mgr->get_list()[2]->name, "QSPI_64");

    const FANDLE_HPS_NAND_MGR* nand_mgr = FANDLE_HPS_NAND_MGR::get_mgr();
    ASSERT_EQ(nand_mgr->get_user_list().size(), 1u);
    // The size needs 33 bits; a field cut to 32 bits would read as 0.
    EXPECT_EQ(nand_mgr->get_list()[0]->flash_byte_size, 0x100000000ull);
    EXPECT_EQ(nand_mgr->get_list().size(), 11u);
}

TEST_F(FlashManagers, SectionsWithoutTheirTagGiveNoUserRows)
{
    FANDLE_HPS_NAND_STRUCTURE n(0x2C, 0x68, 0x1000);
    // The record itself is well formed but stands behind the tag of another section, so it must
    // not be decoded as a NAND row.
    BYTES other_tag = encode_section(FANDLE_HPS_SPI_TAG, std::vector<FANDLE_HPS_NAND_STRUCTURE>{n},
                                     FANDLE_HPS_NAND_PARAM_COUNT, FANDLE_HPS_NAND_PARAM_TYPE);
    // The 32 tag bytes with no record behind them are a valid but empty list.
    const BYTES tag_only(FANDLE_HPS_NAND_TAG, FANDLE_HPS_NAND_TAG + 32);
    for (const BYTES& section : {other_tag, tag_only})
    {
        ASSERT_TRUE(write_section(FANDLE_FLASH_INI_HPS_NAND, section));
        // Makes the next get_mgr() read the section just written; in the second round the manager
        // of the first still exists.
        FANDLE_HPS_NAND_MGR::delete_mgr();
        EXPECT_TRUE(FANDLE_HPS_NAND_MGR::get_mgr()->get_user_list().empty());
        EXPECT_EQ(FANDLE_HPS_NAND_MGR::get_mgr()->get_list().size(), 10u);
    }
}

TEST_F(FlashManagers, RebuiltManagerShowsTheCurrentFile)
{
    FANDLE_HPS_NAND_MGR::delete_mgr();  // nothing to delete
    EXPECT_EQ(FANDLE_HPS_NAND_MGR::get_mgr()->get_list().size(), 10u);

    FANDLE_HPS_NAND_STRUCTURE n(0x98, 0xDC, 0x20000000);
    ASSERT_TRUE(write_section(FANDLE_FLASH_INI_HPS_NAND,
                              encode_section(FANDLE_HPS_NAND_TAG, std::vector<FANDLE_HPS_NAND_STRUCTURE>{n},
                                             FANDLE_HPS_NAND_PARAM_COUNT, FANDLE_HPS_NAND_PARAM_TYPE)));
    // Writing the file does not touch a manager that is already built, so the count stays at 10
    // until it is deleted.
    EXPECT_EQ(FANDLE_HPS_NAND_MGR::get_mgr()->get_list().size(), 10u);
    FANDLE_HPS_NAND_MGR::delete_mgr();
    // The pointer must be reset as well, because get_mgr() would otherwise have no sign that it
    // needs to build a new manager.
    EXPECT_EQ(FANDLE_HPS_NAND_MGR::m_mgr, nullptr);
    const FANDLE_HPS_NAND_MGR* rebuilt = FANDLE_HPS_NAND_MGR::get_mgr();
    ASSERT_EQ(rebuilt->get_list().size(), 11u);
    EXPECT_EQ(rebuilt->get_list()[0]->manufacturer_id, 0x98u);
}

TEST(HpsManager, SelectsARowByIdcode)
{
    FANDLE_HPS_MGR* hps = FANDLE_HPS_MGR::get_mgr();
    EXPECT_EQ(hps->get_current_hps(), nullptr);
    EXPECT_TRUE(hps->set_current_hps(0x4BA00478));
    // The selection points at the table row itself, not at a copy.
    EXPECT_EQ(hps->get_current_hps(), &FANDLE_HPS_TABLE[1]);
    EXPECT_TRUE(hps->set_current_hps(0x4BA00477));
    EXPECT_EQ(hps->get_current_hps()->words[0], 0x4BA00477u);
    // A failed selection also drops the earlier one, so a caller cannot go on working with the
    // previous device by accident.
    EXPECT_FALSE(hps->set_current_hps(0x4BA00479));
    EXPECT_EQ(hps->get_current_hps(), nullptr);
    FANDLE_HPS_MGR::delete_mgr();
    // A second delete finds no manager and must do nothing.
    FANDLE_HPS_MGR::delete_mgr();
    EXPECT_EQ(FANDLE_HPS_MGR::m_mgr, nullptr);
}

// ---------------------------------------------------------------------------
// Programming type-name checks
// ---------------------------------------------------------------------------

TEST(TypeNameChecks, NumbersAndNamesOfEachKind)
{
    struct BY_VALUE
    {
        PGM_ENUM_TYPE kind;
        std::uint32_t value;
        bool supported;
        const char* name;
    };
    // Numbers run from 1 to the table size minus one: 8 is the last sector and 9 is refused, 75 is
    // the last region kind and 76 is refused. 0 is refused although the table has an entry there,
    // the empty name. Reserved entries such as RESERVED20 count as supported.
    const BY_VALUE by_value[] = {
        {PGM_ENUM_TYPE_FLASH_SECTOR, 3, true, "CFM2"},     {PGM_ENUM_TYPE_FLASH_SECTOR, 0, false, ""},
        {PGM_ENUM_TYPE_FLASH_SECTOR, 8, true, "DONE_BITS"}, {PGM_ENUM_TYPE_FLASH_SECTOR, 9, false, ""},
        {PGM_ENUM_TYPE_REGION_KIND, 1, true, "CC_CS_0"},    {PGM_ENUM_TYPE_REGION_KIND, 75, true, "TR_W4_AR"},
        {PGM_ENUM_TYPE_REGION_KIND, 76, false, ""},         {PGM_ENUM_TYPE_SECURITY_OPTION, 42, true, "MUDRY_RU"},
        {PGM_ENUM_TYPE_SECURITY_OPTION, 20, true, "RESERVED20"},
        {PGM_ENUM_TYPE_SECURITY_OPTION, 0xFFFFFFFF, false, ""},
    };
    for (const BY_VALUE& c : by_value)
    {
        // A refused number must leave the caller's string as it was.
        std::string name = "untouched";
        EXPECT_EQ(FANDLE_MGR::pgm_check_type_enum_supported(c.kind, c.value, &name), c.supported) << c.value;
        EXPECT_EQ(name, c.supported ? c.name : "untouched");
        // The name is optional, and the answer must be the same without it.
        EXPECT_EQ(FANDLE_MGR::pgm_check_type_enum_supported(c.kind, c.value, nullptr), c.supported);
    }

    struct BY_NAME
    {
        PGM_ENUM_TYPE kind;
        const char* name;
        bool supported;
        std::uint32_t value;
    };
    // Letter case is ignored but blanks are not, so "cfm1" is found and "CFM 1" is not. The empty
    // name gives 0 and counts as supported, unlike the number 0 above. A sector name is not found
    // under another kind.
    const BY_NAME by_name[] = {
        {PGM_ENUM_TYPE_FLASH_SECTOR, "cfm1", true, 4},       {PGM_ENUM_TYPE_FLASH_SECTOR, "CFM 1", false, 0},
        {PGM_ENUM_TYPE_FLASH_SECTOR, "", true, 0},           {PGM_ENUM_TYPE_FLASH_SECTOR, "UFM1", true, 1},
        {PGM_ENUM_TYPE_SECURITY_OPTION, "mudry_ru", true, 42}, {PGM_ENUM_TYPE_REGION_KIND, "rt_hior_core", true, 70},
        {PGM_ENUM_TYPE_REGION_KIND, "CFM0", false, 0},
    };
    for (const BY_NAME& c : by_name)
    {
        // 999 is no valid number in these tables, so it shows that a failed lookup leaves the
        // value alone.
        std::uint32_t value = 999;
        std::string name = c.name;
        EXPECT_EQ(FANDLE_MGR::pgm_check_type_name_supported(c.kind, name, &value), c.supported) << c.name;
        EXPECT_EQ(value, c.supported ? c.value : 999u) << c.name;
        EXPECT_EQ(name, c.name);  // the caller's string is not changed
    }
}

TEST(TypeNameChecks, TablesHaveTheirSizesAndUniqueUpperCaseNames)
{
    // The counts include the empty name at index 0, so each is one more than the highest valid
    // number: 75, 8 and 42.
    const std::uint32_t counts[PGM_ENUM_TYPE_MAX] = {76, 9, 43};
    for (std::uint32_t kind = 0; kind < PGM_ENUM_TYPE_MAX; ++kind)
    {
        const PGM_ENUM_TYPE_NAME_ENTRY& entry = PGM_ENUM_TYPE_NAME_TABLE[kind];
        ASSERT_EQ(entry.count, counts[kind]);
        EXPECT_STREQ(entry.names[0], "");
        // Starts at 1 to leave out the empty name, which would fail the character check below.
        std::vector<std::string> names(entry.names + 1, entry.names + entry.count);
        for (const std::string& name : names)
            EXPECT_TRUE(!name.empty() && name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_") ==
                                             std::string::npos)
                << name;
        // adjacent_find() compares neighbours only, so the names must be sorted for equal ones to
        // meet. A duplicate would make the lookup by name ambiguous.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
    }
    EXPECT_STREQ(PGM_FLASH_SECTOR_NAMES[5], "CFM0");
}

TEST(TypeNameChecks, UnknownKindIsAnInternalError)
{
    // Valid kinds are 0 to 2, so 3 is the first one outside the table. It must be stopped before
    // it is used as an index.
    const PGM_ENUM_TYPE bad = static_cast<PGM_ENUM_TYPE>(3);
    std::uint32_t value = 0;
    EXPECT_FATAL_INTERNAL_ERROR_IN(FANDLE_MGR::pgm_check_type_enum_supported(bad, 1, nullptr),
                                   "pgm_enum_type < PGM_ENUM_TYPE_MAX", "FANDLE", "pgm/fandle/fandle_mgr.cpp");
    EXPECT_FATAL_INTERNAL_ERROR(FANDLE_MGR::pgm_check_type_name_supported(bad, "UFM1", &value),
                                "pgm_enum_type < PGM_ENUM_TYPE_MAX", "FANDLE");
}
}  // namespace
