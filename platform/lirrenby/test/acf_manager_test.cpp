/*
 * Exercises the assignment database through its setters and checks what the manager then answers.
 * The project is one record shared by the whole process, so the tests that use it begin by
 * resetting or closing it and do not depend on the order they run in. The first test needs no
 * project, as it only parses texts. The others check what hides stored values (a closed project, a
 * lock not held), how names are matched, and which names the checked set-up calls refuse.
 */
#include "acf_project_setup.h"
#include "acf_test.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

TEST(AcfManager, ValueTextsAreReadStrictly)
{
    // Too long even for long long, so it meets the overflow branch of the reader; 2147483648 fits
    // long long and meets the int limit instead.
    const std::string huge(100000, '9');
    const struct
    {
        std::string text;
        bool is_int;
        int int_value;
        bool is_bool;
        bool bool_value;
    } rows[] = {
        {"3", true, 3, false, false},
        {" -17 ", true, -17, false, false},
        {"+0", true, 0, false, false},
        {"1", true, 1, true, true},
        {"0", true, 0, true, false},
        {"2147483647", true, 2147483647, false, false},
        {"2147483648", false, 0, false, false},
        {"-2147483649", false, 0, false, false},
        {huge, false, 0, false, false},
        {"", false, 0, false, false},
        {"   ", false, 0, false, false},
        {"-", false, 0, false, false},
        {"12abc", false, 0, false, false},
        {"1 2", false, 0, false, false},
        {std::string("1\0", 2), false, 0, false, false},
        {"on", false, 0, true, true},
        {" False\t", false, 0, true, false},
        {"ONN", false, 0, false, false},
        {"\xff\xfe", false, 0, false, false},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.text.substr(0, 20));
        // No row expects 99, so finding it afterwards shows that a refused text left the caller's
        // value unwritten.
        int i = 99;
        bool b = false;
        EXPECT_EQ(acf_read_int_value(row.text, &i), row.is_int);
        EXPECT_EQ(i, row.is_int ? row.int_value : 99);
        EXPECT_EQ(acf_read_bool_value(row.text, &b), row.is_bool);
        if (row.is_bool)
        {
            EXPECT_EQ(b, row.bool_value);
        }
    }
}

TEST(AcfManager, BooleanVariablesNeedAnOpenProjectAndTheReadLock)
{
    acf_test_reset();
    const auto var = static_cast<ACF_VARIABLE_TYPE_ENUM>(866);
    // Set before any project is open: the text is stored, and the checks below show that it stays
    // hidden until the project is open and the lock held.
    acf_test_set_variable(var, "ON");
    ACF_MANAGER* acf = ACF_MANAGER::get_acf_manager();
    ASSERT_NE(acf, nullptr);
    const ACF_MGR_INPUT_PARAMETERS params(var);
    EXPECT_FALSE(acf->read_lock());  // no project
    EXPECT_FALSE(acf->get_bool_value(params));
    acf_test_set_project_open(true);
    EXPECT_FALSE(acf->get_bool_value(params));  // not locked
    ASSERT_TRUE(acf->read_lock());
    EXPECT_TRUE(acf->get_bool_value(params));
    // The project is open and the lock still held here, so the unreadable text is the only cause
    // left for false.
    acf_test_set_variable(var, "maybe");
    EXPECT_FALSE(acf->get_bool_value(params));
    acf->read_unlock();
    acf_test_set_read_lock_refused(true);
    EXPECT_FALSE(acf->read_lock());
    // The manager is left absent at the end; the reset or close at the start of the other project
    // tests brings it back.
    acf_test_set_manager_present(false);
    EXPECT_EQ(ACF_MANAGER::get_acf_manager(), nullptr);
}

TEST(AcfManager, AssignmentsByNumberAndTarget)
{
    acf_test_reset();
    acf_test_add_assignment(598, "top|pll", "2");
    acf_test_add_assignment(598, "top|pll", "3");
    ACF_MANAGER* acf = ACF_MANAGER::get_acf_manager();
    EXPECT_TRUE(acf->get_assignment_texts(598, "top|pll").empty());  // no project open
    // Only the flag changes, so the two texts added earlier appear. acf_open_project would have
    // dropped them.
    acf_test_set_project_open(true);
    EXPECT_EQ(acf->get_assignment_texts(598, "top|pll"), (std::vector<std::string>{"2", "3"}));
    EXPECT_TRUE(acf->get_assignment_texts(599, "top|pll").empty());
    EXPECT_TRUE(acf->get_assignment_texts(598, "top|PLL").empty());
}


// Names are matched whole and byte for byte, source and target each in its own place.
TEST(AcfManager, AssignmentsFromASourceByName)
{
    acf_test_reset();
    acf_test_set_project_open(true);
    acf_test_add_assignment_from(949, "top|dqs", "top|dq0", "1");
    acf_test_add_assignment_from(949, "top|dqs", "top|dq0", "2");
    // The length 9 counts the seven characters of top|dqs, the NUL and b; without it the string
    // would end at the NUL and name the same source as above.
    acf_test_add_assignment_from(949, std::string("top|dqs\0b", 9), "top|dq0", "3");
    acf_test_add_assignment_from(949, "top|dq0", "top|dqs", "4");
    acf_test_add_assignment(949, "top|dq1", "5");
    const ACF_MANAGER* acf = ACF_MANAGER::get_acf_manager();
    const struct
    {
        const char* name;
        int assignment;
        std::string source;
        std::string target;
        std::vector<std::string> texts;
        // Depends on number and target alone: the row with source top|dq finds no texts, yet
        // expects true because top|dq0 has other sources.
        bool target_has_sources;
    } rows[] = {
        {"in order made", 949, "top|dqs", "top|dq0", {"1", "2"}, true},
        {"source and target swapped", 949, "top|dq0", "top|dqs", {"4"}, true},
        {"NUL inside the source", 949, std::string("top|dqs\0b", 9), "top|dq0", {"3"}, true},
        {"source cut at the NUL", 949, "top|dqs", "top|dq0", {"1", "2"}, true},
        {"source a prefix", 949, "top|dq", "top|dq0", {}, true},
        {"target a prefix", 949, "top|dqs", "top|dq", {}, false},
        {"target longer", 949, "top|dqs", "top|dq0|x", {}, false},
        {"other number", 950, "top|dqs", "top|dq0", {}, false},
        {"assignment on the target alone", 949, "top|dqs", "top|dq1", {}, false},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(acf->get_assignment_texts_from(row.assignment, row.source, row.target), row.texts);
        const std::vector<std::string>* found = acf->find_assignment_texts_from(row.assignment, row.source, row.target);
        EXPECT_EQ(found != nullptr ? *found : std::vector<std::string>(), row.texts);
        // Null stands for no texts; a pointer to an empty list would fail here.
        EXPECT_EQ(found == nullptr, row.texts.empty());
        EXPECT_EQ(acf->has_assignments_from_to(row.assignment, row.target), row.target_has_sources);
    }
    // top|dq0 has assignments from sources only, and those live in a separate table that this
    // look-up does not read.
    EXPECT_EQ(acf->find_assignment_texts(949, "top|dq0"), nullptr);
    ASSERT_NE(acf->find_assignment_texts(949, "top|dq1"), nullptr);
    EXPECT_EQ(*acf->find_assignment_texts(949, "top|dq1"), std::vector<std::string>{"5"});

    // The assignments are still stored after this; the nulls below come from the closed flag.
    acf_test_set_project_open(false);
    EXPECT_EQ(acf->find_assignment_texts_from(949, "top|dqs", "top|dq0"), nullptr);
    EXPECT_EQ(acf->find_assignment_texts(949, "top|dq1"), nullptr);
    EXPECT_FALSE(acf->has_assignments_from_to(949, "top|dq0"));
}

}  // namespace

// A variable's default text is the family's, with or without a project, and kept byte for byte.
TEST(AcfManager, DefaultValueTextsAreTheFamilysOwn)
{
    acf_test_reset();
    const auto variable = static_cast<ACF_VARIABLE_TYPE_ENUM>(1010);
    acf_test_set_default_value(variable, 62, std::string(" On\0", 4));
    std::string text = "untouched";
    ACF_MANAGER* manager = ACF_MANAGER::get_acf_manager();
    ASSERT_NE(manager, nullptr);
    // First the same variable under family 61, then variable 1009 under family 62: one matching
    // half of the key is not enough.
    EXPECT_FALSE(manager->get_default_value_text(variable, nullptr, false, 61, text));
    EXPECT_FALSE(manager->get_default_value_text(static_cast<ACF_VARIABLE_TYPE_ENUM>(1009), nullptr, false, 62, text));
    EXPECT_EQ(text, "untouched");
    ASSERT_TRUE(manager->get_default_value_text(variable, nullptr, false, 62, text));
    EXPECT_EQ(text, std::string(" On\0", 4));
    acf_test_reset();
    EXPECT_FALSE(manager->get_default_value_text(variable, "", false, 62, text));
}

// The installed set-up: what it adds is what the manager answers; a name it cannot take is
// refused with a reason and leaves the project as it was.
TEST(AcfProjectSetup, AddsCheckedAssignmentsToAnOpenProject)
{
    acf_close_project();
    std::string error;
    EXPECT_FALSE(acf_add_assignment(949, "top|dq", "9", &error));
    EXPECT_EQ(error, "no project is open");

    acf_open_project();
    const ACF_MANAGER* acf = ACF_MANAGER::get_acf_manager();
    ASSERT_TRUE(acf_add_assignment(354, "top|dqs", "200 MHz"));
    // Names may not hold a NUL but texts may: 9, NUL and x are stored and must come back as three
    // bytes.
    ASSERT_TRUE(acf_add_assignment_from(949, "top|dqs", "top|dq0", std::string("9\0x", 3)));
    const struct
    {
        const char* name;
        int assignment;
        std::string source;  // "-": an assignment on the target alone
        std::string target;
        const char* reason;
    } refused[] = {
        {"negative number", -1, "-", "top|dq", "assignment number -1 is negative"},
        {"empty target", 949, "top|dqs", "", "the assignment's target is empty"},
        {"empty source", 949, "", "top|dq0", "the assignment's source is empty"},
        {"NUL in target", 354, "-", std::string("top|d\0q", 7), "the assignment's target holds a NUL byte"},
        {"NUL in source", 949, std::string("top\0", 4), "top|dq0", "the assignment's source holds a NUL byte"},
    };
    for (const auto& r : refused)
    {
        SCOPED_TRACE(r.name);
        // Otherwise a reason left by the row before could hide a call that set none.
        error.clear();
        const bool added = r.source == "-" ? acf_add_assignment(r.assignment, r.target, "1", &error)
                                           : acf_add_assignment_from(r.assignment, r.source, r.target, "1", &error);
        EXPECT_FALSE(added);
        EXPECT_EQ(error, r.reason);
    }
    // Each list still holds its one text, so the refused calls added nothing to these targets.
    EXPECT_EQ(acf->get_assignment_texts(354, "top|dqs"), std::vector<std::string>{"200 MHz"});
    EXPECT_EQ(acf->get_assignment_texts_from(949, "top|dqs", "top|dq0"), std::vector<std::string>{std::string("9\0x", 3)});

    acf_close_project();
    EXPECT_FALSE(acf->is_project_open());
    acf_open_project();
    // acf is still the pointer taken before the close, since the manager object outlives the
    // projects it answers for.
    EXPECT_TRUE(acf->get_assignment_texts(354, "top|dqs").empty());
}
