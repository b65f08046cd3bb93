/*
 * Checks the compiler database through its public queries, with the test setters or the checked
 * set-up calls putting the state in place. Since that state is one record for the whole process,
 * the fixture clears it before each test, along with the assignment store and the main-program
 * flag. The tests then follow the lookup chain from revision to chip entry, the facade with its
 * answers and progress, inherited options, and the making and shortening of instance names. The
 * checked set-up calls get tables of inputs with one spoiled field each, where both the reason and
 * the unchanged state are compared.
 */
#include "kelmarsk_test.h"

#include "acf_test.h"
#include "big_time.h"
#include "gen.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

// Starts each test with no revision, no facade and the main-program flag off; a test that needs
// one of these has to set it up itself.
class CompilerDatabase : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Also drops action-point counts and progress left by an earlier test, which the exact
        // comparisons below would otherwise pick up.
        cdb_test_reset();
        acf_test_reset();
        gen_set_is_main_program(false);
    }
};

TEST_F(CompilerDatabase, RevisionNamespaceThroughTheActionPointOnlyInTheMainProgram)
{
    DBMUI_MANAGER* dbmui = DBMUI_MANAGER::get_dbmui_manager(0);
    ASSERT_NE(dbmui, nullptr);
    EXPECT_EQ(DBMUI_MANAGER::get_dbmui_manager(1), nullptr);

    // No revision: nothing anywhere.
    gen_set_is_main_program(true);
    // The main-program flag is on here, so the null can only come from the missing revision.
    EXPECT_EQ(dbmui->get_hdb_cmp_action_pt_instance("tis_db_manager", 0, false, nullptr, false), nullptr);
    EXPECT_EQ(hdb_get_current_name_mgr(), nullptr);

    cdb_test_open_revision("rev A");
    CDB_CMP_ENTRY* entry = dbmui->get_hdb_cmp_action_pt_instance("tis_db_manager", 0, false, nullptr, false);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->get_name(), "rev A");
    EXPECT_EQ(cdb_test_outstanding_action_pt_instances(), 1);
    // Only an unget under the name of the get balances it.
    dbmui->unget_hdb_cmp_action_pt_instance("another_manager");
    // Neither a name that was not got nor a null name may touch the count of the real one.
    dbmui->unget_hdb_cmp_action_pt_instance(nullptr);
    EXPECT_EQ(cdb_test_outstanding_action_pt_instances(), 1);
    dbmui->unget_hdb_cmp_action_pt_instance("tis_db_manager");
    EXPECT_EQ(cdb_test_outstanding_action_pt_instances(), 0);
    // One unget too many is ignored; the total stays at 0 instead of going to -1.
    dbmui->unget_hdb_cmp_action_pt_instance("tis_db_manager");
    EXPECT_EQ(cdb_test_outstanding_action_pt_instances(), 0);

    // Another program reaches the revision through its name manager only.
    gen_set_is_main_program(false);
    // The revision is still open, so this null comes from the main-program flag alone.
    EXPECT_EQ(dbmui->get_hdb_cmp_action_pt_instance("tis_db_manager", 0, false, nullptr, false), nullptr);
    ASSERT_NE(hdb_get_current_name_mgr(), nullptr);
    EXPECT_EQ(hdb_get_current_name_mgr()->get_cmp_entry()->get_name(), "rev A");
}

TEST_F(CompilerDatabase, ChipEntryBehindTheDatabaseEntries)
{
    cdb_test_open_revision("r");
    CDB_CMP_ENTRY* entry = hdb_get_current_name_mgr()->get_cmp_entry();
    ASSERT_NE(entry->get_db_entries(), nullptr);
    // Opening a revision brings the database entries but no chip; callers have to expect this
    // null.
    EXPECT_EQ(entry->get_db_entries()->get_chip_db_entry(), nullptr);
    CDB_TEST_CHIP_ENTRY chip;
    chip.part = 42;
    chip.nominal_core_voltage = 1100;
    chip.min_junction_temperature = -40;
    chip.max_junction_temperature = 100;
    chip.unused_pins_reserved_mode = 4;
    chip.user_family = 18;
    chip.base_family = 8;
    // Pin 8 and pad 4 are left out on purpose: the lookups below must give 0 for them.
    chip.voltage_at_pin = {{7, 1}, {9, 12}};
    chip.config_at_unused_pad = {{3, 2}};
    chip.chip_name = "top_chip";
    chip.crc_error = true;
    cdb_test_set_chip_entry(chip);
    const CDB_CHIP_DB_ENTRY* c = entry->get_db_entries()->get_chip_db_entry();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->get_part_enum_for_timing(), 42);
    EXPECT_EQ(c->get_nominal_core_voltage(), 1100);
    EXPECT_EQ(c->get_min_junction_temperature(), -40);
    EXPECT_EQ(c->get_max_junction_temperature(), 100);
    EXPECT_EQ(c->get_atom_netlist(), nullptr);
    EXPECT_EQ(c->get_unused_pins_reserved_mode(), CDB_CHIP_DB_ENTRY::AS_INPUT_TRI_STATED_WITH_WEAK_PULL_UP);
    EXPECT_EQ(c->get_user_family_enum(), 18);
    EXPECT_EQ(c->get_base_family_enum(), 8);
    EXPECT_EQ(c->get_voltage_at_pin(7), 1);
    EXPECT_EQ(c->get_voltage_at_pin(9), 12);
    EXPECT_EQ(c->get_voltage_at_pin(8), 0);  // a pin without a voltage
    EXPECT_EQ(c->get_config_at_unused_pad(3), 2);
    EXPECT_EQ(c->get_config_at_unused_pad(4), 0);
    EXPECT_EQ(c->get_chip()->get_name(), "top_chip");
    EXPECT_TRUE(c->is_crc_error());
    // Takes away only the database entries; the kept compiler entry stays usable and now answers
    // null.
    cdb_test_set_db_entries_present(false);
    EXPECT_EQ(entry->get_db_entries(), nullptr);
}

// The installed set-up of the chip entry: the entry as given, or a reason and the entry before.
TEST_F(CompilerDatabase, ChipEntryIsSetOnlyWithCheckedValues)
{
    CDB_CHIP_ENTRY_DATA good;
    good.part = 7;
    good.user_family = 18;
    good.base_family = 8;
    good.unused_pins_reserved_mode = 5;
    std::string error;
    // The values are good, so the refusal comes from the missing revision, which is checked before
    // any field.
    EXPECT_FALSE(cdb_set_chip_entry(good, &error));
    EXPECT_EQ(error, "no revision is open for the chip entry");

    ASSERT_TRUE(cdb_open_revision("top"));
    // Each row spoils one field of a good entry, so the expected reason shows which check refused
    // it. The family 63 is the first number past the range 0 .. 62, and the mode 6 the first past
    // 0 .. 5.
    const struct
    {
        const char* name;
        void (*spoil)(CDB_CHIP_ENTRY_DATA&);
        const char* reason;
    } refused[] = {
        {"part", [](CDB_CHIP_ENTRY_DATA& c) { c.part = -7; }, "the chip entry's part -7 is negative"},
        {"user family", [](CDB_CHIP_ENTRY_DATA& c) { c.user_family = 63; }, "the chip entry's family 63 is not a family of the device database"},
        {"base family", [](CDB_CHIP_ENTRY_DATA& c) { c.base_family = -1; }, "the chip entry's family -1 is not a family of the device database"},
        {"reservation", [](CDB_CHIP_ENTRY_DATA& c) { c.unused_pins_reserved_mode = 6; }, "the chip entry's unused-pin reservation 6 is not one of 0 to 5"},
    };
    for (const auto& r : refused)
    {
        SCOPED_TRACE(r.name);
        CDB_CHIP_ENTRY_DATA chip = good;
        r.spoil(chip);
        // Without this, the text of the row before could stand in for a reason that was not
        // written.
        error.clear();
        EXPECT_FALSE(cdb_set_chip_entry(chip, &error));
        EXPECT_EQ(error, r.reason);
        // The revision has had no chip entry so far, so a null here proves that the refused call
        // stored nothing.
        EXPECT_EQ(hdb_get_current_name_mgr()->get_cmp_entry()->get_db_entries()->get_chip_db_entry(), nullptr);
    }
    // Leaves out `error`, which covers the call without a place for the reason.
    ASSERT_TRUE(cdb_set_chip_entry(good));
    const CDB_CHIP_DB_ENTRY* c = hdb_get_current_name_mgr()->get_cmp_entry()->get_db_entries()->get_chip_db_entry();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->get_part_enum_for_timing(), 7);
    EXPECT_EQ(c->get_unused_pins_reserved_mode(), CDB_CHIP_DB_ENTRY::UNRESERVED);
}

TEST_F(CompilerDatabase, FacadeModeWord)
{
    EXPECT_EQ(QCU_FACADE_UTIL::get_instance(), nullptr);
    // A util without a facade is a state of its own: get_instance answers while get_facade gives
    // null, so callers have to test both.
    cdb_test_set_facade(true, false, QCU_MODE_NO_TIMING_FILES);
    ASSERT_NE(QCU_FACADE_UTIL::get_instance(), nullptr);
    EXPECT_EQ(QCU_FACADE_UTIL::get_instance()->get_facade(), nullptr);
    cdb_test_set_facade(true, true, QCU_MODE_NO_TIMING_FILES | 1u);
    EXPECT_EQ(QCU_FACADE_UTIL::get_instance()->get_facade()->get_mode() & 0x2000000u, 0x2000000u);
    // 0x1ffffff sets bits 0 to 24, all those below bit 25, so a test of the wrong bit would show
    // up here.
    cdb_test_set_facade(true, true, 0x1ffffffu);
    EXPECT_EQ(QCU_FACADE_UTIL::get_instance()->get_facade()->get_mode() & QCU_MODE_NO_TIMING_FILES, 0u);
}

TEST_F(CompilerDatabase, OptionTextsAreHandedOverAsTheUserWroteThem)
{
    acf_test_set_project_open(true);
    // 1 << 20 is 1048576 digits: the text has to come through in full, while its reading as a time
    // is illegal.
    const std::string huge(1 << 20, '7');
    // The length is passed because the text holds a zero byte; built from the literal alone, the
    // string would end after three bytes instead of five.
    const std::string bytes("a|\xff\0b", 5);
    const struct
    {
        std::string text;
        int delay;  // as BIG_TIME reads the text, picoseconds
    } rows[] = {
        {"1.5 ns", 1500},
        {"200 ps", 200},
        {"", BIG_ILLEGAL_TSM_DELAY},
        {"fast", BIG_ILLEGAL_TSM_DELAY},
        {"12 parsecs", BIG_ILLEGAL_TSM_DELAY},
        {huge + " ns", BIG_ILLEGAL_TSM_DELAY},
        {bytes, BIG_ILLEGAL_TSM_DELAY},
    };
    // Each row gets a number of its own, 239 to 245 for the seven rows, so no row can be answered
    // with the text of an earlier one.
    int assignment = 239;
    for (const auto& row : rows)
    {
        // Keeps the trace short for the row of a million digits.
        SCOPED_TRACE(row.text.substr(0, 20));
        acf_test_add_assignment(assignment, "top|fb_pin~output", row.text);
        std::string value = "untouched";
        ASSERT_TRUE(HDB_DERIVED_OPTION::get_single_option(assignment, HDB_INSTANCE_NAME("top|fb_pin~output"), true,
                                                          value));
        // Compares whole strings, bytes after a zero included; the BIG_TIME line below gets a C
        // string, which ends at the first zero byte.
        EXPECT_EQ(value, row.text);
        EXPECT_EQ(BIG_TIME(value.c_str(), true).convert_to_tsm_delay(), row.delay);
        ++assignment;
    }
}

TEST_F(CompilerDatabase, DerivedOptionsInheritFromEnclosingInstances)
{
    acf_test_set_project_open(true);
    acf_test_add_assignment(240, "top|a", "1 ns");
    std::string value = "untouched";
    // The assignment sits on "top|a", one level up, so without inheritance the lookup on "top|a|b"
    // stops after its first try.
    EXPECT_FALSE(HDB_DERIVED_OPTION::get_single_option(240, HDB_INSTANCE_NAME("top|a|b"), false, value));
    EXPECT_EQ(value, "untouched");
    // The same lookup with inheritance: "top|a|b" has nothing, the path is cut to "top|a", and
    // that gives "1 ns".
    EXPECT_TRUE(HDB_DERIVED_OPTION::get_single_option(240, HDB_INSTANCE_NAME("top|a|b"), true, value));
    EXPECT_EQ(value, "1 ns");
    value = "untouched";
    // Inheritance runs upwards only: "top" does not see what is assigned to "top|a" below it.
    EXPECT_FALSE(HDB_DERIVED_OPTION::get_single_option(240, HDB_INSTANCE_NAME("top"), true, value));
    // An empty path has no separator to cut at, so the search ends after one try.
    EXPECT_FALSE(HDB_DERIVED_OPTION::get_single_option(240, HDB_INSTANCE_NAME(""), true, value));
    EXPECT_EQ(value, "untouched");
    acf_test_set_project_open(false);
    // This instance has the assignment itself, so the failure comes from the closed project.
    EXPECT_FALSE(HDB_DERIVED_OPTION::get_single_option(240, HDB_INSTANCE_NAME("top|a"), true, value));
}

TEST_F(CompilerDatabase, FacadeAnswersAndRecordsProgress)
{
    cdb_test_set_facade(true, true, 0);
    CMP_FACADE* facade = QCU_FACADE_UTIL::get_instance()->get_facade();
    ASSERT_NE(facade, nullptr);
    // The facade is on but has been given no answers yet, and their default has no name space.
    EXPECT_EQ(facade->get_name_space(), nullptr);
    CDB_TEST_FACADE answers;
    answers.family = 61;
    answers.part = 4242;
    answers.io_only = true;
    answers.base_name = "top\xff";
    answers.has_name_space = true;
    answers.name_space_root = "top";
    answers.name_space_source_id = 9;
    // The facade pointer was fetched before this call and must show the new answers, since the
    // object reads them at each call.
    cdb_test_set_facade_answers(answers);
    EXPECT_EQ(facade->get_device_family(), 61);
    EXPECT_EQ(facade->get_part(), 4242);
    EXPECT_TRUE(facade->is_io_only());
    EXPECT_FALSE(facade->needs_post_fit_setup());
    EXPECT_EQ(facade->get_base_name(), "top\xff");
    ASSERT_NE(facade->get_name_space(), nullptr);
    EXPECT_EQ(facade->get_name_space()->get_root().get_hierarchy_path(), "top");
    for (int percent : {0, 55, 130, -4})
        facade->report_progress(percent);
    // The values are held to 0 .. 100 and kept in the order told: 130 is recorded as 100 and -4 as
    // 0.
    EXPECT_EQ(cdb_test_get_progress(), (std::vector<int>{0, 55, 100, 0}));
    cdb_test_reset();
    EXPECT_TRUE(cdb_test_get_progress().empty());
}

// The installed start of a compilation: a facade with checked answers, or a reason and no change.
TEST_F(CompilerDatabase, CompilationStartsWithCheckedFacadeAnswers)
{
    CMP_FACADE_ANSWERS good;
    good.family = 14;
    good.part = 7;
    good.base_name = "top";
    good.has_name_space = true;
    good.name_space_root = "top";
    const struct
    {
        const char* name;
        void (*spoil)(CMP_FACADE_ANSWERS&);
        const char* reason;
    } refused[] = {
        {"family", [](CMP_FACADE_ANSWERS& a) { a.family = 63; }, "the compilation's family 63 is not a family of the device database"},
        {"part", [](CMP_FACADE_ANSWERS& a) { a.part = -2; }, "the compilation's part -2 is negative"},
        {"base name", [](CMP_FACADE_ANSWERS& a) { a.base_name.clear(); }, "the compilation has no base name"},
        {"root path", [](CMP_FACADE_ANSWERS& a) { a.name_space_root = "top|a"; }, "the name space's root \"top|a\" is not one instance name"},
        {"empty root", [](CMP_FACADE_ANSWERS& a) { a.name_space_root.clear(); }, "the name space's root \"\" is not one instance name"},
    };
    // No compilation is running during the loop, so a facade util after a refused start would mean
    // that part of the start had been carried out.
    for (const auto& r : refused)
    {
        SCOPED_TRACE(r.name);
        CMP_FACADE_ANSWERS answers = good;
        r.spoil(answers);
        std::string error;
        EXPECT_FALSE(cmp_start_compilation(answers, 0, &error));
        EXPECT_EQ(error, r.reason);
        EXPECT_EQ(QCU_FACADE_UTIL::get_instance(), nullptr);
    }
    ASSERT_TRUE(cmp_start_compilation(good, QCU_MODE_NO_TIMING_FILES));
    CMP_FACADE* facade = QCU_FACADE_UTIL::get_instance()->get_facade();
    ASSERT_NE(facade, nullptr);
    EXPECT_EQ(facade->get_part(), 7);
    EXPECT_EQ(facade->get_mode(), QCU_MODE_NO_TIMING_FILES);
    EXPECT_EQ(facade->get_name_space()->get_root().get_hierarchy_path(), "top");
    cmp_end_compilation();
    EXPECT_EQ(QCU_FACADE_UTIL::get_instance(), nullptr);
}

TEST_F(CompilerDatabase, NamesMadeBelowARootCarryTheirSourceAndFlags)
{
    const HDB_NAME_SPACE space(HDB_INSTANCE_NAME("top"), 9);
    // create_name hands over ownership, hence the unique_ptr.
    std::unique_ptr<HDB_INSTANCE_NAME> name(
        HDB_INSTANCE_NAME::create_name(space.get_root(), space.get_source_components(), "~CREATED~"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->get_hierarchy_path(), "top|~CREATED~");
    EXPECT_EQ(name->get_source_id(), 9);
    EXPECT_EQ(name->get_root().get_hierarchy_path(), "top");
    name->get_name_flags().set_flag(0x4000);
    name->get_name_flags().set_flag(0x2000000);
    // 0x4000 and 0x2000000 together make 0x2004000, and test_flag is true only when every bit
    // asked for is set. Clearing 0x4000 then leaves 0x2000000.
    EXPECT_TRUE(name->get_name_flags().test_flag(0x2004000));
    name->get_name_flags().clear_flag(0x4000);
    EXPECT_EQ(name->get_name_flags().get_flags(), 0x2000000u);

    // An empty parent gives the leaf alone, with no '|' in front. The newline shows that a leaf
    // may hold bytes other than the separator.
    std::unique_ptr<HDB_INSTANCE_NAME> at_root(HDB_INSTANCE_NAME::create_name(HDB_INSTANCE_NAME(), 0, "a\nb"));
    ASSERT_NE(at_root, nullptr);
    EXPECT_EQ(at_root->get_hierarchy_path(), "a\nb");
    EXPECT_EQ(HDB_INSTANCE_NAME::create_name(space.get_root(), 9, ""), nullptr);
    // Were it accepted, "x|y" would name an instance two levels below "top" instead of one.
    EXPECT_EQ(HDB_INSTANCE_NAME::create_name(space.get_root(), 9, "x|y"), nullptr);
}

// The short path drops what each component instantiates and keeps everything else as it is.
TEST_F(CompilerDatabase, ShortPathLeavesOutWhatComponentsInstantiate)
{
    // In ":u0|ram:|x" the first component has nothing before its ':' and the second nothing after
    // it, so they become "u0" and an empty text: "u0||x". The rows with empty components check
    // that no separator is lost.
    const struct
    {
        const char* path;
        const char* short_path;
    } cases[] = {
        {"top|data_in~pad", "top|data_in~pad"},
        {"core:u0|ram:r1|q", "u0|r1|q"},
        {"core:u0|a:b:c", "u0|b:c"},  // only the first ':' of a component separates
        {":u0|ram:|x", "u0||x"},
        {"top||", "top||"},
        {"", ""},
    };
    for (const auto& k : cases)
        EXPECT_EQ(HDB_INSTANCE_NAME(k.path).get_short_hpath(0), k.short_path) << k.path;
}

}  // namespace
