/*
 * Tests the part catalogue: lookup by name, the device, speed and family facts of a part, trait
 * bits, filtering by text criteria, and the test hooks that override traits or rename parts. Most
 * cases turn a name into a part number with get_part_enum_by_string and feed that number to the
 * other queries. An unknown name gives DEV_PART_GENERIC instead of an error, so several tests
 * check for that value before they rely on a part. Overrides and renames stay in force until they
 * are cleared, and the tests that set them clear them too.
 */
#include "dev_part_manager.h"
#include "dev_test.h"
#include "msg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{

bool contains(const std::vector<int>& parts, int part)
{
    return std::find(parts.begin(), parts.end(), part) != parts.end();
}

bool ends_with(const std::string& s, const std::string& tail)
{
    // The size test must come first because the subtraction is unsigned: with "S" and the tail
    // "ES" it would wrap to a huge offset, and compare would throw std::out_of_range.
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

bool in(const char* set, char ch)
{
    return ch != '\0' && std::string(set).find(ch) != std::string::npos;
}

// The user string of the first part of the catalogue whose user string `pick` accepts ("" when none).
template <class PICK>
std::string first_part(PICK pick)
{
    // Walks the part numbers upwards, so the choice follows the order of the enumeration and is
    // the same on every run of one catalogue. Callers have to check for the empty result before
    // using it as a part name.
    for (int p = 1; p < DEV_PART_GENERIC; ++p)
    {
        const std::string name = DEV_PART_MANAGER::get_user_string_name(p);
        if (pick(name))
            return name;
    }
    return "";
}

// An ordering code with a four-character grade block followed by the kept ending "ES": its package
// name carries the ending, so the part is an engineering sample.
std::string engineering_sample_part()
{
    return first_part([](const std::string& s) {
        const std::size_t n = s.size();
        // The indexes count back from the end: for a name ending in "E2VGES", n - 6 is 'E', n - 5
        // is '2', n - 4 is 'V', n - 3 is 'G', and "ES" follows. The test n > 7 stands first
        // because it keeps n - 6 from wrapping, and it asks for at least two characters before the
        // block.
        return n > 7 && ends_with(s, "ES") && in("EIAM", s[n - 6]) && in("123", s[n - 5]) && in("HLMSVX", s[n - 4]) &&
               in("GP", s[n - 3]);
    });
}

std::string blekform_part()
{
    return first_part([](const std::string& s) { return ends_with(s, "_BLEKFORM_FPGA_PROTOTYPE"); });
}

}  // namespace

TEST(DevPartManager, PartByStringIgnoresCaseAndKnowsBothNames)
{
    const int part = DEV_PART_MANAGER::get_part_enum_by_string("TK4ZGX150HM31R7BD");
    ASSERT_GT(part, DEV_PART_INVALID);
    // Without this bound the comparisons below could pass on failed lookups, since two unknown
    // names both give DEV_PART_GENERIC and so compare equal.
    ASSERT_LT(part, DEV_PART_GENERIC);
    EXPECT_EQ(DEV_PART_MANAGER::get_part_enum_by_string("tk4zgx150hm31r7bd"), part);
    // Passes a std::string where the calls above pass a character array, so both forms of argument
    // are covered.
    EXPECT_EQ(DEV_PART_MANAGER::get_part_enum_by_string(std::string("Tk4ZgX150HM31r7bd")), part);
    EXPECT_STREQ(DEV_PART_MANAGER::get_user_string_name(part), "TK4ZGX150HM31R7BD");

    // An ordering code with a hyphen tail is found by its code and by its internal name.
    const int hyphen = DEV_PART_MANAGER::get_part_enum_by_string("IRV1K01LC44-25");
    ASSERT_GT(hyphen, DEV_PART_INVALID);
    ASSERT_LT(hyphen, DEV_PART_GENERIC);
    // This spelling differs from the code in two ways, lower case and an underscore for the
    // hyphen, yet gives the same part; the user name that comes back keeps the hyphen.
    EXPECT_EQ(DEV_PART_MANAGER::get_part_enum_by_string("irv1k01lc44_25"), hyphen);
    EXPECT_STREQ(DEV_PART_MANAGER::get_user_string_name(hyphen), "IRV1K01LC44-25");
}

TEST(DevPartManager, UnknownNamesAndValuesAreGenericOrInvalid)
{
    // The last two names are near misses: one lacks the final letter and the other has a leading
    // blank. Neither may match, so the lookup must not accept prefixes or trim its input.
    for (const char* name : {"NO_SUCH_PART", "", "TK4ZGX150HM31R7B", " TK4ZGX150HM31R7BD"})
        EXPECT_EQ(DEV_PART_MANAGER::get_part_enum_by_string(name), DEV_PART_GENERIC) << '"' << name << '"';
    // A null name counts as unknown and gives the same answer as a name that is not in the
    // catalogue.
    EXPECT_EQ(DEV_PART_MANAGER::get_part_enum_by_string(static_cast<const char*>(nullptr)), DEV_PART_GENERIC);

    for (int part : {DEV_PART_INVALID, DEV_PART_GENERIC, DEV_PART_MAX, -1})
    {
        // EXPECT_STREQ tells a null pointer from an empty string, so a value outside the catalogue
        // has to answer "" and not null.
        EXPECT_STREQ(DEV_PART_MANAGER::get_user_string_name(part), "") << part;
        EXPECT_EQ(DEV_PART_MANAGER::get_speed_of(part), DEV_SPEED_INVALID) << part;
        EXPECT_FALSE(DEV_PART_MANAGER::test_part_trait_of(part, DEV_PART_TRAIT_ENGINEERING_SAMPLE)) << part;
    }
    // Generic stays generic on the way from part to device and from device to family, while the
    // invalid and MAX values become invalid. The base device breaks this pattern: the generic
    // device has no base and answers DEV_DEVICE_INVALID.
    EXPECT_EQ(DEV_PART_MANAGER::get_device_of(DEV_PART_GENERIC), DEV_DEVICE_GENERIC);
    EXPECT_EQ(DEV_PART_MANAGER::get_device_of(DEV_PART_INVALID), DEV_DEVICE_INVALID);
    EXPECT_EQ(DEV_PART_MANAGER::get_device_of(DEV_PART_MAX), DEV_DEVICE_INVALID);
    EXPECT_EQ(DEV_PART_MANAGER::get_family_of(DEV_DEVICE_GENERIC), DEV_FAMILY_GENERIC);
    EXPECT_EQ(DEV_PART_MANAGER::get_family_of(DEV_DEVICE_INVALID), DEV_FAMILY_INVALID);
    EXPECT_EQ(DEV_PART_MANAGER::get_family_of(DEV_DEVICE_MAX), DEV_FAMILY_INVALID);
    EXPECT_EQ(DEV_PART_MANAGER::get_base_device_of(DEV_DEVICE_GENERIC), DEV_DEVICE_INVALID);
}

TEST(DevPartManager, FactsOfPartsAndDevices)
{
    const int part = DEV_PART_MANAGER::get_part_enum_by_string("TK4ZGX150HM31R7BD");
    EXPECT_EQ(DEV_PART_MANAGER::get_device_of(part), DEV_DEVICE_JOSTLEMARA2_GX_BASE);
    EXPECT_EQ(DEV_PART_MANAGER::get_speed_of(part), DEV_SPEED_7);
    // get_family_of takes a device, not a part, so the family of a part is found in two steps
    // through get_device_of.
    EXPECT_EQ(DEV_PART_MANAGER::get_family_of(DEV_DEVICE_JOSTLEMARA2_GX_BASE), DEV_FAMILY_JOSTLEMAR);
    EXPECT_EQ(DEV_PART_MANAGER::get_family_of(DEV_DEVICE_ZPDS1), DEV_FAMILY_ASC);

    // Variants of one die name its base die; the base die has none.
    EXPECT_EQ(DEV_PART_MANAGER::get_base_device_of(DEV_DEVICE_JEBROVA3_GX_MAINSTREAM), DEV_DEVICE_JEBROVA3);
    EXPECT_EQ(DEV_PART_MANAGER::get_base_device_of(DEV_DEVICE_JEBROVA3_GX_BASE), DEV_DEVICE_JEBROVA3);
    // A variant marked _ES leads to a base that is itself marked _ES, not to the plain die.
    EXPECT_EQ(DEV_PART_MANAGER::get_base_device_of(DEV_DEVICE_JEBROVB3_GX_MAINSTREAM_ES), DEV_DEVICE_JEBROVB3_ES);
    EXPECT_EQ(DEV_PART_MANAGER::get_base_device_of(DEV_DEVICE_JEBROVA3), DEV_DEVICE_INVALID);
    EXPECT_EQ(DEV_PART_MANAGER::get_base_device_of(DEV_DEVICE_ZPDS1), DEV_DEVICE_INVALID);

    // Every part of the translator has a device, every device a family (rows and names agree in count).
    for (int p = 1; p < DEV_PART_GENERIC; ++p)
    {
        const DEV_DEVICE_ENUM device = DEV_PART_MANAGER::get_device_of(p);
        // ASSERT ends the test at the first bad part, so a table that has slipped by a row does
        // not report a failure for every part after it.
        ASSERT_TRUE(device > DEV_DEVICE_INVALID && device < DEV_DEVICE_MAX) << p;
    }
    for (int d = 1; d < DEV_DEVICE_GENERIC; ++d)
    {
        const DEV_FAMILY_ENUM family = DEV_PART_MANAGER::get_family_of(static_cast<DEV_DEVICE_ENUM>(d));
        // The generic family is refused here as well, so each device below DEV_DEVICE_GENERIC
        // needs a concrete family.
        ASSERT_TRUE(family > DEV_FAMILY_INVALID && family < DEV_FAMILY_GENERIC) << d;
    }
}

TEST(DevPartManager, Traits)
{
    struct CASE
    {
        const char* part;
        DEV_PART_TRAIT_ENUM trait;
        bool expected;
    };
    // Both strings must outlive `cases`, because its rows keep just the pointers from c_str().
    const std::string es = engineering_sample_part();
    const std::string blekform = blekform_part();
    ASSERT_FALSE(es.empty());
    ASSERT_FALSE(blekform.empty());
    const CASE cases[] = {
        {es.c_str(), DEV_PART_TRAIT_ENGINEERING_SAMPLE, true},
        {"TK4ZGX150HM31R7BD", DEV_PART_TRAIT_ENGINEERING_SAMPLE, false},
        // An ordering code with an ES ending whose package name drops it is an engineering sample too.
        {"TK4WQZ16B5F484CES", DEV_PART_TRAIT_ENGINEERING_SAMPLE, true},
        {blekform.c_str(), DEV_PART_TRAIT_HAS_BLEKFORM_SUPPORT, true},
        {"wickendera1_ff_super", DEV_PART_TRAIT_NOT_LISTED, true},
        {"wickendera1_ff_super", DEV_PART_TRAIT_NO_DATA_FILES, true},
        {"wickendera1_ff_super", DEV_PART_TRAIT_NO_POF, true},
        {"TK4ZGX150HM31R7BD", DEV_PART_TRAIT_NO_POF, false},
        {"TK4ZGX150HM31R7BD", DEV_PART_TRAIT_NOT_LISTED, false},
        {"ZPDS1SI8", DEV_PART_TRAIT_PROGRAMMER_ONLY, true},
        {"ZPDS1SI8", DEV_PART_TRAIT_NO_POF, false},
        {"TK4ZGX150HM31R7BD", DEV_PART_TRAIT_INVALID, false},
        {"TK4ZGX150HM31R7BD", DEV_PART_TRAIT_GENERIC, false},
    };
    for (const CASE& c : cases)
    {
        const int part = DEV_PART_MANAGER::get_part_enum_by_string(c.part);
        // A misspelled name would come back as DEV_PART_GENERIC, and a row that expects false
        // could then pass without having tested its part.
        ASSERT_LT(part, DEV_PART_GENERIC) << c.part;
        EXPECT_EQ(DEV_PART_MANAGER::test_part_trait_of(part, c.trait), c.expected) << c.part << " " << c.trait;
    }
    // A temporary manager answers as the class does.
    EXPECT_TRUE(DEV_PART_MANAGER().test_part_trait_of(
        DEV_PART_MANAGER::get_part_enum_by_string(es.c_str()), DEV_PART_TRAIT_ENGINEERING_SAMPLE));

    // The device queries come as a pair, one device with the regulator trait and one without, so
    // an answer that is constant for every device fails one of them.
    EXPECT_TRUE(DEV_PART_MANAGER::test_device_trait_of(DEV_DEVICE_QX8_VR_ANALOG_V, DEV_DEVICE_TRAIT_HAS_VOLTAGE_REGULATOR));
    EXPECT_FALSE(
        DEV_PART_MANAGER::test_device_trait_of(DEV_DEVICE_QX8_NON_VR_ANALOG, DEV_DEVICE_TRAIT_HAS_VOLTAGE_REGULATOR));
    EXPECT_FALSE(DEV_PART_MANAGER::test_device_trait_of(DEV_DEVICE_GENERIC, DEV_DEVICE_TRAIT_HAS_VOLTAGE_REGULATOR));

    EXPECT_TRUE(DEV_FAMILY_MANAGER::test_trait_of(DEV_FAMILY_BS, DEV_FAMILY_TRAIT_NOT_LISTED));
    EXPECT_FALSE(DEV_FAMILY_MANAGER::test_trait_of(DEV_FAMILY_ASC, DEV_FAMILY_TRAIT_NOT_LISTED));
    EXPECT_TRUE(DEV_FAMILY_MANAGER::test_trait_of(DEV_FAMILY_QUILLSTOKE, DEV_FAMILY_TRAIT_COMPILER_SUPPORT));
    EXPECT_FALSE(DEV_FAMILY_MANAGER::test_trait_of(DEV_FAMILY_ASC, DEV_FAMILY_TRAIT_COMPILER_SUPPORT));
    EXPECT_TRUE(DEV_FAMILY_MANAGER::test_trait_of(DEV_FAMILY_GORSE, DEV_FAMILY_TRAIT_HAS_SPLIT_IO_SUPPORT));
    // Trait 218 lies in the fourth word of a family's trait bits.
    EXPECT_TRUE(
        DEV_FAMILY_MANAGER::test_trait_of(DEV_FAMILY_WOLMERKV, DEV_FAMILY_TRAIT_REQUIRE_SPECIAL_HANDLING_FOR_LOCAL_LABLINE));
    // Trait 218 in the fourth word fits words of 64 bits: 218 / 64 is 3 with 26 left over, so it
    // is bit 26 of the word with index 3. This family lacks the trait, which shows that the bit
    // differs between families.
    EXPECT_FALSE(
        DEV_FAMILY_MANAGER::test_trait_of(DEV_FAMILY_HULM, DEV_FAMILY_TRAIT_REQUIRE_SPECIAL_HANDLING_FOR_LOCAL_LABLINE));
    // A generic family, a generic trait and a negative family value must each answer false.
    EXPECT_FALSE(DEV_FAMILY_MANAGER::test_trait_of(DEV_FAMILY_GENERIC, DEV_FAMILY_TRAIT_NOT_LISTED));
    EXPECT_FALSE(DEV_FAMILY_MANAGER::test_trait_of(DEV_FAMILY_GORSE, DEV_FAMILY_TRAIT_GENERIC));
    EXPECT_FALSE(DEV_FAMILY_MANAGER::test_trait_of(static_cast<DEV_FAMILY_ENUM>(-1), DEV_FAMILY_TRAIT_NOT_LISTED));
}

TEST(DevPartManager, FilterPartList)
{
    const int mbga = DEV_PART_MANAGER::get_part_enum_by_string("TK4ZGX150HM31R7BD");
    const int asc = DEV_PART_MANAGER::get_part_enum_by_string("ZPDS1SI8");
    const int super = DEV_PART_MANAGER::get_part_enum_by_string("wickendera1_ff_super");

    struct CASE
    {
        const char* family;
        const char* package;
        const char* pins;
        const char* speed;
        bool listed_only;
        bool exclude_programmer_only;
        // Expected return value, which also says whether the resulting list may be empty.
        bool ok;
        int listed;    // a part that must be in the list (0: none)
        int unlisted;  // a part that must not be (0: none)
    };
    // "ANY" in either case is a wildcard, and family and package names ignore case too. "Jebro 10"
    // and "JOSTLEMAR" both lead to the same part. Pins and speed are text: "0" is a valid count
    // that finds parts without pins, while "89a", "", "1234567" and "-1" are refused. Criteria
    // that are well formed but match no part, such as 895 pins, answer false just like unknown
    // names.
    const CASE cases[] = {
        {"Jebro 10", "MBGA", "896", "7", true, false, true, mbga, 0},
        {"jebro 10", "mbga", "896", "ANY", false, false, true, mbga, 0},
        {"JOSTLEMAR", "any", "any", "any", true, true, true, mbga, asc},
        {"Jebro 10", "FBGA", "896", "7", false, false, true, 0, mbga},
        {"Jebro 10", "MBGA", "895", "ANY", false, false, false, 0, mbga},
        {"Jebro 10", "FBGA", "896", "6", false, false, true, 0, mbga},
        {"ASC devices", "PDIP", "8", "ANY", true, false, true, asc, 0},
        {"ASC devices", "PDIP", "8", "ANY", true, true, false, 0, asc},
        {"Wolmerk II", "ANY", "0", "ANY", false, false, true, super, 0},
        // Listed parts without pins are the codes that are their own package names; internal parts stay out.
        {"Wolmerk II", "ANY", "0", "ANY", true, false, true, 0, super},
        {"ANY", "PDIP", "8", "ANY", false, false, true, asc, mbga},
        // criteria that name nothing
        {"No Such Family", "ANY", "ANY", "ANY", false, false, false, 0, 0},
        {"Jebro 10", "HBGA", "ANY", "ANY", false, false, false, 0, 0},
        {"Jebro 10", "ANY", "89a", "ANY", false, false, false, 0, 0},
        {"Jebro 10", "ANY", "", "ANY", false, false, false, 0, 0},
        {"Jebro 10", "ANY", "1234567", "ANY", false, false, false, 0, 0},
        {"Jebro 10", "ANY", "-1", "ANY", false, false, false, 0, 0},
        {"Jebro 10", "ANY", "ANY", "99", false, false, false, 0, 0},
        {nullptr, "ANY", "ANY", "ANY", false, false, false, 0, 0},
        {"Jebro 10", "ANY", nullptr, "ANY", false, false, false, 0, 0},
    };
    for (const CASE& c : cases)
    {
        // Null criteria are replaced before the strings are joined, since building a std::string
        // from a null pointer is undefined. c.speed goes in unguarded, so a row with a null speed
        // would need the same treatment.
        const std::string label = std::string(c.family ? c.family : "(null)") + "/" + (c.package ? c.package : "") +
                                  "/" + (c.pins ? c.pins : "(null)") + "/" + c.speed + "/" +
                                  std::to_string(c.listed_only) + std::to_string(c.exclude_programmer_only);
        std::vector<int> parts = {12345};  // emptied first
        EXPECT_EQ(DEV_PART_MANAGER::filter_part_list(c.family, c.package, c.pins, c.speed, c.listed_only,
                                                     c.exclude_programmer_only, parts),
                  c.ok)
            << label;
        // Return value and list must agree: true comes with at least one part, false with an empty
        // list, even though the vector held an entry before the call.
        EXPECT_EQ(parts.empty(), !c.ok) << label;
        EXPECT_FALSE(contains(parts, 12345) && !c.ok) << label;
        if (c.listed)
        {
            EXPECT_TRUE(contains(parts, c.listed)) << label;
        }
        if (c.unlisted)
        {
            EXPECT_FALSE(contains(parts, c.unlisted)) << label;
        }
        // Parts must come out in ascending order of their numbers, whatever the criteria were.
        EXPECT_TRUE(std::is_sorted(parts.begin(), parts.end())) << label;
        // Besides the one part a row names, every part returned must be a catalogue entry and
        // respect the flags of the row. The flags are checked through the trait query, so filter
        // and traits are held against each other.
        for (int p : parts)
        {
            ASSERT_TRUE(p > DEV_PART_INVALID && p < DEV_PART_GENERIC) << label;
            if (c.listed_only)
            {
                EXPECT_FALSE(DEV_PART_MANAGER::test_part_trait_of(p, DEV_PART_TRAIT_NOT_LISTED)) << label;
            }
            if (c.exclude_programmer_only)
            {
                EXPECT_FALSE(DEV_PART_MANAGER::test_part_trait_of(p, DEV_PART_TRAIT_PROGRAMMER_ONLY)) << label;
            }
        }
    }

    // Every part found for a family belongs to that family.
    std::vector<int> parts;
    // The assertion also rules out an empty list, with which the loop below would pass without
    // checking anything. The family named "Zennock III" here is DEV_FAMILY_HULM in the
    // enumeration.
    ASSERT_TRUE(DEV_PART_MANAGER::filter_part_list("Zennock III", "ANY", "ANY", "ANY", false, false, parts));
    for (int p : parts)
        EXPECT_EQ(DEV_PART_MANAGER::get_family_of(DEV_PART_MANAGER::get_device_of(p)), DEV_FAMILY_HULM) << p;
}

// Overrides win over the catalogue, in both directions, for parts, devices and families, and
// go away together; values outside the catalogue stay false and cannot be overridden.
TEST(DevPartManager, TraitOverrides)
{
    const int part = DEV_PART_MANAGER::get_part_enum_by_string("TK4ZGX150HM31R7BD");
    const int es = DEV_PART_MANAGER::get_part_enum_by_string(engineering_sample_part().c_str());
    // Both have to be real parts, because overriding a trait of DEV_PART_GENERIC throws, as the
    // end of this test shows.
    ASSERT_LT(part, DEV_PART_GENERIC);
    ASSERT_LT(es, DEV_PART_GENERIC);

    // Two overrides switch on a trait that the catalogue denies (part and device), and two switch
    // off one that it grants (engineering sample and family).
    dev_test_override_part_trait(part, DEV_PART_TRAIT_ENGINEERING_SAMPLE, true);
    dev_test_override_part_trait(es, DEV_PART_TRAIT_ENGINEERING_SAMPLE, false);
    dev_test_override_device_trait(DEV_DEVICE_QX8_NON_VR_ANALOG, DEV_DEVICE_TRAIT_HAS_VOLTAGE_REGULATOR, true);
    dev_test_override_family_trait(DEV_FAMILY_QUILLSTOKE, DEV_FAMILY_TRAIT_COMPILER_SUPPORT, false);

    struct CASE
    {
        const char* what;
        // A plain function pointer, so the lambdas in the table cannot capture anything. The part
        // is handed in as the argument, and the device and family rows ignore it.
        bool (*query)(int);
        bool overridden;
        bool catalogue;
    };
    const CASE cases[] = {
        {"part made ES", [](int p) { return DEV_PART_MANAGER::test_part_trait_of(p, DEV_PART_TRAIT_ENGINEERING_SAMPLE); }, true, false},
        {"other trait of that part", [](int p) { return DEV_PART_MANAGER::test_part_trait_of(p, DEV_PART_TRAIT_NO_POF); }, false, false},
        {"device", [](int) { return DEV_PART_MANAGER::test_device_trait_of(DEV_DEVICE_QX8_NON_VR_ANALOG, DEV_DEVICE_TRAIT_HAS_VOLTAGE_REGULATOR); }, true, false},
        {"family", [](int) { return DEV_FAMILY_MANAGER::test_trait_of(DEV_FAMILY_QUILLSTOKE, DEV_FAMILY_TRAIT_COMPILER_SUPPORT); }, false, true},
    };
    // The table runs twice, here against `overridden` and after the clearing against `catalogue`.
    // The row for the other trait expects false both times, which shows that an override touches
    // one trait and not the whole part.
    for (const CASE& c : cases)
        EXPECT_EQ(c.query(part), c.overridden) << c.what;
    // Checked apart from the table, whose queries are called with `part` and so cannot ask about
    // `es`.
    EXPECT_FALSE(DEV_PART_MANAGER::test_part_trait_of(es, DEV_PART_TRAIT_ENGINEERING_SAMPLE));
    EXPECT_FALSE(DEV_PART_MANAGER::test_part_trait_of(DEV_PART_GENERIC, DEV_PART_TRAIT_ENGINEERING_SAMPLE));

    dev_test_clear_trait_overrides();
    for (const CASE& c : cases)
        EXPECT_EQ(c.query(part), c.catalogue) << c.what;
    EXPECT_TRUE(DEV_PART_MANAGER::test_part_trait_of(es, DEV_PART_TRAIT_ENGINEERING_SAMPLE));

    // Values outside the catalogue raise the internal error instead of being dropped silently, for
    // the part as well as for the trait.
    EXPECT_THROW(dev_test_override_part_trait(DEV_PART_GENERIC, DEV_PART_TRAIT_ENGINEERING_SAMPLE, true),
                 MSG_FATAL_INTERNAL_ERROR);
    EXPECT_THROW(dev_test_override_part_trait(part, DEV_PART_TRAIT_GENERIC, true), MSG_FATAL_INTERNAL_ERROR);
}

TEST(DevPartManager, ARenamedPartAnswersItsNewUserNameUntilTheRenamesAreCleared)
{
    // A prefix test: compare limits its count to the length of the string, so a name shorter than
    // five characters is simply unequal.
    const std::string catalogue_name =
        first_part([](const std::string& s) { return s.compare(0, 5, "TK3QX") == 0; });
    ASSERT_FALSE(catalogue_name.empty());
    const int part = DEV_PART_MANAGER::get_part_enum_by_string(catalogue_name);
    ASSERT_EQ(DEV_PART_MANAGER::get_family_of(DEV_PART_MANAGER::get_device_of(part)), DEV_FAMILY_QUILLSTOKE);

    dev_test_rename_part(part, "8QV16SAMPLE");
    EXPECT_STREQ(DEV_PART_MANAGER::get_user_string_name(part), "8QV16SAMPLE");
    // A rename changes the way from number to name but not the way back: the catalogue name still
    // finds the part, and the new name is unknown and gives DEV_PART_GENERIC.
    EXPECT_EQ(DEV_PART_MANAGER::get_part_enum_by_string(catalogue_name), part);
    EXPECT_EQ(DEV_PART_MANAGER::get_part_enum_by_string("8QV16SAMPLE"), DEV_PART_GENERIC);
    // The next part must keep its own name, so a rename reaches just the part it was given.
    EXPECT_STREQ(DEV_PART_MANAGER::get_user_string_name(part + 1), dstr_get_user_string(part + 1));

    dev_test_clear_part_renames();
    // EXPECT_EQ compares the text here because one side is a std::string; with two character
    // pointers it would compare addresses.
    EXPECT_EQ(DEV_PART_MANAGER::get_user_string_name(part), catalogue_name);
    EXPECT_THROW(dev_test_rename_part(DEV_PART_GENERIC, "x"), MSG_FATAL_INTERNAL_ERROR);
}
