// Device-name tests over a scripted catalogue.
#include "pgm_name_info.h"

#include "dstr_enums.h"
#include "scripted_catalogue.h"

#include <gtest/gtest.h>

namespace
{
// Checks name-based questions about devices (family membership, sample or production status,
// series, removal of a trailing "ES") against a small made-up catalogue. The fixture fills the
// catalogue before each test, and the test bodies then pass plain names to static functions and
// compare the answers with the entries. Most expectations therefore depend on the family, die
// number and sample flag given in SetUp, and changing an entry there can alter several tests at
// once. After each test the fixture also checks how the catalogue was queried.
DEV_DEVICE_ENUM die(int value)
{
    return static_cast<DEV_DEVICE_ENUM>(value);
}

class PgmNameInfo : public ::testing::Test
{
protected:
    void SetUp() override
    {
        catalogue.add("PLV10K20", DEV_FAMILY_PLOV10K, die(101));
        // The last argument marks an engineering sample; entries without it answer as production
        // devices.
        catalogue.add("PLV10K20ES", DEV_FAMILY_PLOV10K, die(102), true);
        catalogue.add("PLV10KA30", DEV_FAMILY_PLOV10KA, die(103));
        catalogue.add("PLV10KB30", DEV_FAMILY_PLOV10KB, die(104));
        catalogue.add("PLV10KE50", DEV_FAMILY_PLOV10KE, die(105));
        catalogue.add("IRV1K10", DEV_FAMILY_IRVO1K, die(106));
        catalogue.add("ZPDE16", DEV_FAMILY_BRANNOW, die(201));
        catalogue.add("ZPD4", DEV_FAMILY_BRANNOW, die(202));
        catalogue.add("ZPDE8", DEV_FAMILY_BRANNOW, die(203));
        // Starts with "ZPDE" but belongs to another family, so a check of the prefix alone would
        // be caught.
        catalogue.add("ZPDEX1", DEV_FAMILY_ZPD1, die(204));
        // The two HLM5 spellings sit in different families on purpose, and HLM7ES below has no
        // short spelling at all. Both must keep their suffix.
        catalogue.add("HLM5ES", DEV_FAMILY_HULM, die(301), true);
        catalogue.add("HLM5", DEV_FAMILY_ZENNOCKIVE, die(302));
        catalogue.add("HLM7ES", DEV_FAMILY_HULM, die(303), true);
        // Both spellings share one family and one die, so the generic family itself is the only
        // reason left for keeping the suffix. The INV2 pair does the same for the invalid family.
        catalogue.add("GEN1ES", DEV_FAMILY_GENERIC, die(731));
        catalogue.add("GEN1", DEV_FAMILY_GENERIC, die(731));
        catalogue.add("INV2ES", DEV_FAMILY_INVALID, die(0));
        catalogue.add("INV2", DEV_FAMILY_INVALID, die(0));
    }
    // The catalogue is always asked by name alone, without the NAND flag.
    void TearDown() override { EXPECT_EQ(catalogue.nand_flags(), 0); }

    // GoogleTest builds a new fixture object for each test, so entries added inside one test body
    // do not reach another.
    SCRIPTED_CATALOGUE catalogue;
};
}  // namespace

TEST_F(PgmNameInfo, UnknownNameFailsEveryTest)
{
    // Ends in "ES" so that code judging by the suffix, without finding the device, would give a
    // wrong answer here.
    const std::string name = "NOSUCH1ES";
    EXPECT_FALSE(PGM_NAME_INFO::IS_FAMILY(name, DEV_FAMILY_PLOV10K));
    EXPECT_FALSE(PGM_NAME_INFO::IS_FAMILY_ANY_ES(name, DEV_FAMILY_PLOV10K));
    EXPECT_FALSE(PGM_NAME_INFO::IS_FAMILY_ANY_PROD(name, DEV_FAMILY_PLOV10K));
    EXPECT_FALSE(PGM_NAME_INFO::IS_ANY_ZPD(name));
    EXPECT_FALSE(PGM_NAME_INFO::IS_ANY_ZPDE(name));
    EXPECT_FALSE(PGM_NAME_INFO::IS_ANY_PLOV10K(name));
    EXPECT_EQ(PGM_NAME_INFO::remove_es_syntax(name), name);

    // IS_ANY_ES clears its outputs, IS_ANY_PROD leaves them as they were.
    DEV_FAMILY_ENUM family = DEV_FAMILY_HULM;
    // No catalogue entry uses die 55, so finding it afterwards proves the output was not written.
    DEV_DEVICE_ENUM device = die(55);
    EXPECT_FALSE(PGM_NAME_INFO::IS_ANY_ES(name, &family, &device));
    EXPECT_EQ(family, DEV_FAMILY_INVALID);
    EXPECT_EQ(device, DEV_DEVICE_INVALID);
    // The call above overwrote both variables, so the markers must be set again before the next
    // check.
    family = DEV_FAMILY_HULM;
    device = die(55);
    EXPECT_FALSE(PGM_NAME_INFO::IS_ANY_PROD(name, &family, &device));
    EXPECT_EQ(family, DEV_FAMILY_HULM);
    EXPECT_EQ(device, die(55));
}

TEST_F(PgmNameInfo, FamilyTestsSeparateSamplesFromProduction)
{
    const struct
    {
        const char* name;
        DEV_FAMILY_ENUM family;
        bool is_family, es, prod;
    } cases[] = {
        {"PLV10K20", DEV_FAMILY_PLOV10K, true, false, true},
        {"PLV10K20ES", DEV_FAMILY_PLOV10K, true, true, false},
        {"plv10k20es", DEV_FAMILY_PLOV10K, true, true, false},
        {"PLV10K20", DEV_FAMILY_PLOV10KA, false, false, false},  // the user family decides
        {"PLV10K20ES", DEV_FAMILY_HULM, false, false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PGM_NAME_INFO::IS_FAMILY(c.name, c.family), c.is_family);
        EXPECT_EQ(PGM_NAME_INFO::IS_FAMILY_ANY_ES(c.name, c.family), c.es);
        EXPECT_EQ(PGM_NAME_INFO::IS_FAMILY_ANY_PROD(c.name, c.family), c.prod);
    }
}

TEST_F(PgmNameInfo, AnyEsAndAnyProdReportFamilyAndDieOfAKnownDevice)
{
    DEV_FAMILY_ENUM family = DEV_FAMILY_INVALID;
    DEV_DEVICE_ENUM device = DEV_DEVICE_INVALID;
    EXPECT_TRUE(PGM_NAME_INFO::IS_ANY_ES("HLM5ES", &family, &device));
    EXPECT_EQ(family, DEV_FAMILY_HULM);
    EXPECT_EQ(device, die(301));

    // The outputs are filled whatever the answer.
    EXPECT_FALSE(PGM_NAME_INFO::IS_ANY_ES("PLV10K20", &family, &device));
    // Differs from the HULM and 301 left by the previous call, which shows that a false answer
    // still writes both outputs.
    EXPECT_EQ(family, DEV_FAMILY_PLOV10K);
    EXPECT_EQ(device, die(101));
    EXPECT_FALSE(PGM_NAME_INFO::IS_ANY_PROD("HLM5ES", &family, &device));
    EXPECT_EQ(family, DEV_FAMILY_HULM);
    EXPECT_EQ(device, die(301));
    EXPECT_TRUE(PGM_NAME_INFO::IS_ANY_PROD("IRV1K10", &family, &device));
    EXPECT_EQ(family, DEV_FAMILY_IRVO1K);
    EXPECT_EQ(device, die(106));

    // Outputs are optional.
    EXPECT_TRUE(PGM_NAME_INFO::IS_ANY_ES("PLV10K20ES", nullptr, nullptr));
    EXPECT_TRUE(PGM_NAME_INFO::IS_ANY_PROD("PLV10K20", nullptr, nullptr));
}

TEST_F(PgmNameInfo, ZpdSeriesFollowsTheNameAsGiven)
{
    // Inside the family exactly one of the two answers is true, split by the "ZPDE" prefix;
    // outside it both are false. For "zpde8" the entry ZPDE8 is found, but the lower-case prefix
    // does not match, so it counts as zpd.
    const struct
    {
        const char* name;
        bool zpd, zpde;
    } cases[] = {
        {"ZPDE16", false, true},
        {"ZPD4", true, false},
        {"zpde8", true, false},    // found without regard to case, prefix compared as given
        {"ZPDEX1", false, false},  // another family
        {"PLV10K20", false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PGM_NAME_INFO::IS_ANY_ZPD(c.name), c.zpd);
        EXPECT_EQ(PGM_NAME_INFO::IS_ANY_ZPDE(c.name), c.zpde);
        // Must agree with IS_ANY_ZPDE on every row, including the lower-case one.
        EXPECT_EQ(ZUR_UROICE_INDEX::is_hlr_brannow_device(c.name), c.zpde);
    }
}

TEST_F(PgmNameInfo, Plov10kFamilies)
{
    // This name lacks the PLV10K prefix yet counts, while PLV10KB30 has it and does not: the
    // family decides, not the spelling.
    EXPECT_TRUE(PGM_NAME_INFO::IS_ANY_PLOV10K("IRV1K10"));
    EXPECT_TRUE(PGM_NAME_INFO::IS_ANY_PLOV10K("PLV10K20"));
    EXPECT_TRUE(PGM_NAME_INFO::IS_ANY_PLOV10K("PLV10KA30"));
    EXPECT_TRUE(PGM_NAME_INFO::IS_ANY_PLOV10K("PLV10KE50"));
    EXPECT_FALSE(PGM_NAME_INFO::IS_ANY_PLOV10K("PLV10KB30"));
    EXPECT_FALSE(PGM_NAME_INFO::IS_ANY_PLOV10K("HLM5"));
}

TEST_F(PgmNameInfo, RemoveEsSyntaxNeedsBothSpellingsInOneFamily)
{
    // The suffix goes only if the shortened name is also known in the same family. HLM5ES shortens
    // to HLM5, which is found under ZENNOCKIVE instead of HULM, so the name comes back unchanged.
    const struct
    {
        const char* name;
        const char* result;
    } cases[] = {
        {"PLV10K20ES", "PLV10K20"},
        {"PLV10K20", "PLV10K20"},
        {"PLV10K20es", "PLV10K20es"},  // lower case is kept
        {"HLM5ES", "HLM5ES"},          // shortened name of another family
        {"HLM7ES", "HLM7ES"},          // shortened name unknown
        {"GEN1ES", "GEN1ES"},          // generic family
        {"INV2ES", "INV2ES"},          // invalid family
    };
    for (const auto& c : cases)
        EXPECT_EQ(PGM_NAME_INFO::remove_es_syntax(c.name), c.result) << c.name;

    // Only one trailing "ES" is removed: the shortened name is looked up as it is.
    catalogue.add("ABCESES", DEV_FAMILY_HULM, die(401));
    // The dies differ, 402 against 401, and the name is still shortened: only the families have to
    // match.
    catalogue.add("ABCES", DEV_FAMILY_HULM, die(402));
    EXPECT_EQ(PGM_NAME_INFO::remove_es_syntax("ABCESES"), "ABCES");
    // The last name looked up is the once-shortened one; a repeated removal would have gone on to
    // ask for "ABC".
    EXPECT_EQ(catalogue.lookups().back(), "ABCES");
}
