// Tests of the all-in-one translator of the older device-database enumerations, through the
// exported functions that the other libraries call.
#include "dstr_enums.h"
#include "dstr_translator_auto.h"
#include "dstr_translator_internals.h"

#include "msg.h"
#include "msg_test.h"
#include "test_threads.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "dstr_translator_test_aliases_auto.h"

namespace
{
// One enumeration, reached through its exported functions (values as plain ints).
struct LEGACY_ENUM
{
    // Must match the enumeration's name in the fatal message, because the illegal-value test
    // builds its expected text from it.
    const char* name;
    // One past the last legal value, and also the answer of a failed lookup. Legal values run from
    // 1 to generic - 1, so 6 means 1 to 5.
    int generic;
    // When false, user is a dummy that returns nullptr and posts nothing, so tests must check this
    // flag before calling it.
    bool has_user;
    std::function<bool(const char*)> exists;
    std::function<int(const char*)> by_string;
    std::function<const char*(int)> user;
    std::function<const char*(int)> debug;
    std::function<bool(int)> valid;
};

// Builds the row of an enumeration that has user strings. E is stringized for the name and used in
// the casts, lower is pasted into the exported function names, and G is the generic value. The
// casts to and from int let enumerations of different types share one set of signatures.
#define DSTR_LEGACY(E, lower, G)                                                                              \
    LEGACY_ENUM{#E, G, true, [](const char* t) { return dstr_exists_##lower##_by_string(t); },               \
                [](const char* t) { return static_cast<int>(dstr_get_##lower##_by_string(t)); },             \
                [](int v) { return dstr_get_user_string(static_cast<E>(v)); },                               \
                [](int v) { return dstr_get_debug_string(static_cast<E>(v)); },                              \
                [](int v) { return dstr_is_valid_##lower(static_cast<E>(v)); }}

// The generic values are written as numbers, so a table that gains or loses a value needs its row
// changed here too. DEV_ELEMENT_ENUM is spelled out because it has no user strings, and
// DEV_PART_ENUM because its values are plain ints that need no cast.
std::vector<LEGACY_ENUM> legacy_enums()
{
    std::vector<LEGACY_ENUM> all = {
        DSTR_LEGACY(DEV_ACE_TEMPLATE_ENUM, dev_ace_template_enum, 3646),
        DSTR_LEGACY(DEV_CURRENT_STRENGTH_ENUM, dev_current_strength_enum, 18),
        DSTR_LEGACY(DEV_DEVICE_ENUM, dev_device_enum, 731),
        DSTR_LEGACY(DEV_DEVICE_TRAIT_ENUM, dev_device_trait_enum, 30),
        DSTR_LEGACY(DEV_DIRECTION_ENUM, dev_direction_enum, 9),
        DSTR_LEGACY(DEV_EDGE_ENUM, dev_edge_enum, 5),
        DSTR_LEGACY(DEV_ELEMENT_CATEGORY_ENUM, dev_element_category_enum, 18),
        LEGACY_ENUM{"DEV_ELEMENT_ENUM", 2716, false,
                    [](const char* t) { return dstr_exists_dev_element_enum_by_string(t); },
                    [](const char* t) { return static_cast<int>(dstr_get_dev_element_enum_by_string(t)); },
                    [](int) -> const char* { return nullptr; },
                    [](int v) { return dstr_get_debug_string(static_cast<DEV_ELEMENT_ENUM>(v)); },
                    [](int v) { return dstr_is_valid_dev_element_enum(static_cast<DEV_ELEMENT_ENUM>(v)); }},
        DSTR_LEGACY(DEV_ELEMENT_PORT_ENUM, dev_element_port_enum, 2),
        DSTR_LEGACY(DEV_FAMILY_ENUM, dev_family_enum, 62),
        DSTR_LEGACY(DEV_FAMILY_TRAIT_ENUM, dev_family_trait_enum, 228),
        DSTR_LEGACY(DEV_FAMILY_VARIANT_ENUM, dev_family_variant_enum, 37),
        DSTR_LEGACY(DEV_GRADE_REVISION_ENUM, dev_grade_revision_enum, 32),
        DSTR_LEGACY(DEV_IO_STANDARD_ENUM, dev_io_standard_enum, 123),
        DSTR_LEGACY(DEV_LOCATION_ENUM, dev_location_enum, 23),
        DSTR_LEGACY(DEV_MEMIP_SPEED_ENUM, dev_memip_speed_enum, 4),
        DSTR_LEGACY(DEV_MIGRATION_ENUM, dev_migration_enum, 2),
        DSTR_LEGACY(DEV_MKTG_CORE_SPEED_ENUM, dev_mktg_core_speed_enum, 13),
        DSTR_LEGACY(DEV_OCT_IMPEDANCE_MATCHING_ENUM, dev_oct_impedance_matching_enum, 46),
        DSTR_LEGACY(DEV_OPERATING_CONDITIONS_ENUM, dev_operating_conditions_enum, 324),
        DSTR_LEGACY(DEV_ORIENTATION_ENUM, dev_orientation_enum, 3),
        DSTR_LEGACY(DEV_OUTPUT_DUTY_CYCLE_ENUM, dev_output_duty_cycle_enum, 5),
        LEGACY_ENUM{"DEV_PART_ENUM", 17021, true, [](const char* t) { return dstr_exists_dev_part_enum_by_string(t); },
                    [](const char* t) { return dstr_get_dev_part_enum_by_string(t); },
                    [](int v) { return dstr_get_user_string(v); }, [](int v) { return dstr_get_debug_string(v); },
                    [](int v) { return dstr_is_valid_dev_part_enum(v); }},
        DSTR_LEGACY(DEV_PART_TRAIT_ENUM, dev_part_trait_enum, 43),
        DSTR_LEGACY(DEV_PDN_MODEL_STATUS_ENUM, dev_pdn_model_status_enum, 4),
        DSTR_LEGACY(DEV_PHYS_IMPL_ENUM, dev_phys_impl_enum, 587),
        DSTR_LEGACY(DEV_PIN_MIGRATION_STATUS_ENUM, dev_pin_migration_status_enum, 37),
        DSTR_LEGACY(DEV_PKG_ENUM, dev_pkg_enum, 20),
        DSTR_LEGACY(DEV_POWER_MODEL_ENUM, dev_power_model_enum, 8),
        DSTR_LEGACY(DEV_POWER_MODEL_STATUS_ENUM, dev_power_model_status_enum, 5),
        DSTR_LEGACY(DEV_ROHS_GRADE_ENUM, dev_rohs_grade_enum, 4),
        DSTR_LEGACY(DEV_ROTATION_ENUM, dev_rotation_enum, 5),
        DSTR_LEGACY(DEV_ROUTE_TYPE_ENUM, dev_route_type_enum, 10),
        DSTR_LEGACY(DEV_SIP_TILE_ENUM, dev_sip_tile_enum, 4),
        DSTR_LEGACY(DEV_SPEED_ENUM, dev_speed_enum, 63),
        DSTR_LEGACY(DEV_SW_EDITION_ENUM, dev_sw_edition_enum, 7),
        DSTR_LEGACY(DEV_TEMPERATURE_ENUM, dev_temperature_enum, 6),
        DSTR_LEGACY(DEV_TIMING_MODEL_ENUM, dev_timing_model_enum, 125),
        DSTR_LEGACY(DEV_VOLTAGE_ENUM, dev_voltage_enum, 48),
        DSTR_LEGACY(DEV_VOLTAGE_SOURCE_ENUM, dev_voltage_source_enum, 26),
    };
    return all;
}

std::string lower(std::string s)
{
    // The cast to unsigned char is required: std::tolower is undefined for negative values other
    // than EOF, which a plain char above 0x7F can be.
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// An enumeration without user strings has no user-string getter at all: neither its own
// overload nor a silent conversion to the part overload.
template <class E>
concept HAS_USER_STRING = requires(E e) { dstr_get_user_string(e); };
static_assert(!HAS_USER_STRING<DEV_ELEMENT_ENUM>);
static_assert(HAS_USER_STRING<DEV_FAMILY_ENUM>);
// The int overload serves the parts. Its presence gives the check on DEV_ELEMENT_ENUM its point,
// since an unscoped enumeration could otherwise convert to int and get a part's string.
static_assert(HAS_USER_STRING<int>);

// The enumerators are named after the debug strings.
static_assert(DEV_PHYS_IMPL_IO_OUT_FF == 397 && DEV_ELEMENT_LAB_LINE == 282 && DEV_ELEMENT_MP_DDIO_OUT == 615);
// MAX lies one above the generic value: 62 and 63 for families, 731 and 732 for devices, 2716 and
// 2717 for elements.
static_assert(DEV_FAMILY_MAX == 63 && DEV_DEVICE_MAX == 732 && DEV_ELEMENT_MAX == 2717);
static_assert(DEV_DEVICE_ZPDS8 == 98 && DEV_DEVICE_ZPDQ768 == 148 && DEV_DEVICE_ZPD32 == 674);
// Numbers that the timing, assembler and fitter code uses together with the enumerator's name.
static_assert(DEV_PHYS_IMPL_IO_RESYNC_FF == 556 && DEV_PHYS_IMPL_EXTCLK == 49 && DEV_ELEMENT_OUTPUT_ALIGNMENT == 848);
static_assert(DEV_ELEMENT_BCM_IR_IOREGDQS16_H == 2516 && DEV_ELEMENT_BCM_IR_LVL_TOP == 2517 &&
              DEV_ELEMENT_BCM_IR_IOREGDQS16_Z5 == 2605 && DEV_ELEMENT_BCM_IR_IOREGDQS16_H_Z5 == 2606);
}  // namespace

TEST(DstrTranslator, EveryLegalValueRoundTripsThroughItsStrings)
{
    for (const LEGACY_ENUM& e : legacy_enums())
    {
        SCOPED_TRACE(e.name);
        // Starts at 1 because 0 is the invalid value, and stops before the generic value, which
        // has no strings.
        for (int v = 1; v < e.generic; ++v)
        {
            ASSERT_TRUE(e.valid(v)) << v;
            const char* debug = e.debug(v);
            ASSERT_NE(debug, nullptr);
            // The way back must end at the same number, so two values of one enumeration cannot
            // share a debug string, not even one that differs only in case.
            ASSERT_EQ(e.by_string(debug), v) << debug;
            // The temporary string lives until the end of the full expression, so the pointer
            // stays good throughout the lookup.
            ASSERT_EQ(e.by_string(lower(debug).c_str()), v) << debug;
            ASSERT_TRUE(e.exists(debug)) << debug;
            if (e.has_user)
            {
                const char* user = e.user(v);
                ASSERT_NE(user, nullptr);
                // User and debug strings share one lookup, so a user string must not equal any
                // string that leads to another value of the same enumeration.
                ASSERT_EQ(e.by_string(user), v) << user;
            }
        }
        // Both sides of the legal range are probed: 0 and -1 below it, the generic value and the
        // one after it above.
        EXPECT_FALSE(e.valid(0));
        EXPECT_FALSE(e.valid(-1));
        EXPECT_FALSE(e.valid(e.generic));
        EXPECT_FALSE(e.valid(e.generic + 1));
        // A null text is no name: unknown, never a crash.
        EXPECT_FALSE(e.exists(nullptr));
        // Null gets the same answer as an unknown text, the generic value rather than 0.
        EXPECT_EQ(e.by_string(nullptr), e.generic);
    }
}

TEST(DstrTranslator, NamesUsedByNumberElsewhereFindTheirNumbers)
{
    // The texts that other libraries print or look up for these numbers; physical implementations
    // keep the user string equal to the debug string except for their four fixed exceptions.
    struct ROW
    {
        // The text to look up, in any case; debug and user hold the exact spelling that the
        // getters must return.
        const char* text;
        int value;
        const char* debug;
        const char* user;
    };
    // The user column is nullptr because elements have no user-string getter; the loop below does
    // not read it.
    const ROW elements[] = {
        {"output_alignment", 848, "OUTPUT_ALIGNMENT", nullptr},
        {"BCM_IR_LVL_TOP", 2517, "BCM_IR_LVL_TOP", nullptr},
        {"Bcm_Ir_IoRegDqs16_H_Z5", 2606, "BCM_IR_IOREGDQS16_H_Z5", nullptr},
        {"EC", 25, "EC", nullptr},
    };
    for (const ROW& r : elements)
    {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(dstr_get_dev_element_enum_by_string(r.text), r.value);
        EXPECT_STREQ(dstr_get_debug_string(static_cast<DEV_ELEMENT_ENUM>(r.value)), r.debug);
    }
    // Number 396 is the row where the two strings differ: it is looked up by its user string
    // IO_INPUT_FF, while its debug string is IO_IN_FF.
    const ROW phys_impls[] = {
        {"extclk", 49, "EXTCLK", "EXTCLK"},
        {"IO_RESYNC_FF", 556, "IO_RESYNC_FF", "IO_RESYNC_FF"},
        {"IO_INPUT_FF", 396, "IO_IN_FF", "IO_INPUT_FF"},
        {"lab", 392, "LAB", "LAB"},
    };
    for (const ROW& r : phys_impls)
    {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(dstr_get_dev_phys_impl_enum_by_string(r.text), r.value);
        EXPECT_STREQ(dstr_get_debug_string(static_cast<DEV_PHYS_IMPL_ENUM>(r.value)), r.debug);
        EXPECT_STREQ(dstr_get_user_string(static_cast<DEV_PHYS_IMPL_ENUM>(r.value)), r.user);
    }
}

TEST(DstrTranslator, IllegalValuesAreFatalWithTheEnumerationsName)
{
    for (const LEGACY_ENUM& e : legacy_enums())
    {
        SCOPED_TRACE(e.name);
        std::string text = std::string("The calling function has passed an illegal ") + e.name;
        // These are the values just outside the legal range at both ends. For
        // DEV_TEMPERATURE_ENUM, with generic value 6, they are 0, -1, 6 and 7.
        for (int v : {0, -1, e.generic, e.generic + 1})
        {
            SCOPED_TRACE(v);
            EXPECT_FATAL_INTERNAL_ERROR_IN(e.debug(v), text, "DSTR", "h/dstr_translator_auto.cpp");
            // Without this guard the dummy getter of DEV_ELEMENT_ENUM would return quietly and the
            // expected fatal error would not come.
            if (e.has_user)
            {
                EXPECT_FATAL_INTERNAL_ERROR(e.user(v), text, "DSTR");
            }
        }
    }
}

TEST(DstrTranslator, TextLookupsIgnoreCaseAndTrimNothing)
{
    EXPECT_EQ(dstr_get_dev_temperature_enum_by_string("Industrial"), DEV_TEMPERATURE_INDUSTRIAL);
    EXPECT_EQ(dstr_get_dev_temperature_enum_by_string("INDUSTRIAL"), 2);
    EXPECT_EQ(dstr_get_dev_temperature_enum_by_string("industrial"), 2);
    EXPECT_STREQ(dstr_get_user_string(DEV_TEMPERATURE_INDUSTRIAL), "Industrial");
    EXPECT_STREQ(dstr_get_debug_string(DEV_TEMPERATURE_INDUSTRIAL), "INDUSTRIAL");
    // A blank before or after the name is part of the key, so both padded texts miss and give the
    // generic value, which is 6 for temperatures.
    EXPECT_EQ(dstr_get_dev_temperature_enum_by_string(" Industrial"), DEV_TEMPERATURE_GENERIC);
    EXPECT_EQ(dstr_get_dev_temperature_enum_by_string("Industrial "), 6);
    EXPECT_FALSE(dstr_exists_dev_temperature_enum_by_string("Industrial "));
    EXPECT_EQ(dstr_get_dev_family_enum_by_string("no such family"), DEV_FAMILY_GENERIC);
    EXPECT_EQ(dstr_get_dev_device_enum_by_string("no such device"), 731);
    EXPECT_EQ(dstr_get_dev_part_enum_by_string("no such part"), DEV_PART_GENERIC);
    // A caller may test the result of a lookup instead of asking first whether the text exists,
    // because the generic value of a failed lookup is not valid.
    EXPECT_FALSE(dstr_is_valid_dev_part_enum(dstr_get_dev_part_enum_by_string("no such part")));
    // The generic value that a failed lookup returns has no strings.
    EXPECT_FATAL_INTERNAL_ERROR(dstr_get_user_string(dstr_get_dev_family_enum_by_string("none")),
                                "The calling function has passed an illegal DEV_FAMILY_ENUM", "DSTR");
    // The empty text is a key only where a table holds an empty string at a legal value.
    EXPECT_FALSE(dstr_exists_dev_family_enum_by_string(""));
    EXPECT_EQ(dstr_get_dev_io_standard_enum_by_string(""), DEV_IO_STANDARD_GENERIC);
    EXPECT_TRUE(dstr_exists_dev_timing_model_enum_by_string(""));
    EXPECT_EQ(dstr_get_dev_timing_model_enum_by_string(""), DEV_TIMING_MODEL_NOMINAL);
    EXPECT_STREQ(dstr_get_user_string(DEV_TIMING_MODEL_NOMINAL), "");
    EXPECT_STREQ(dstr_get_debug_string(DEV_TIMING_MODEL_NOMINAL), "NOMINAL");
}

TEST(DstrTranslator, PartsArePlainIntsFramedByTheirConstants)
{
    // Parts have no enumeration type of their own, so these constants mark the range: 0 is
    // invalid, 1 to 17020 are legal, 17021 is generic and 17022 is the maximum.
    EXPECT_EQ(DEV_PART_INVALID, 0);
    EXPECT_EQ(DEV_PART_GENERIC, 17021);
    EXPECT_EQ(DEV_PART_MAX, 17022);
    EXPECT_TRUE(dstr_is_valid_dev_part_enum(17020));
    EXPECT_FALSE(dstr_is_valid_dev_part_enum(DEV_PART_GENERIC));
    EXPECT_FALSE(dstr_is_valid_dev_part_enum(DEV_PART_MAX));
    EXPECT_FALSE(dstr_is_valid_dev_part_enum(DEV_PART_INVALID));
    int last = 17020;
    // The last legal part is the one that a bound too low by one would lose.
    EXPECT_EQ(dstr_get_dev_part_enum_by_string(dstr_get_user_string(last)), last);
    EXPECT_FATAL_INTERNAL_ERROR(dstr_get_user_string(17021), "The calling function has passed an illegal DEV_PART_ENUM",
                                "DSTR");
    // Part names that other libraries quote.
    EXPECT_NE(dstr_get_dev_part_enum_by_string("TK4ZGX150HM31R7BD"), DEV_PART_GENERIC);
    // The two names are given in different case, and only their presence is checked, so parts may
    // be renumbered without a change here.
    EXPECT_NE(dstr_get_dev_part_enum_by_string("tk4zgx150hm27r7bf"), DEV_PART_GENERIC);
}

TEST(DstrTranslator, ValidityTestsAnswerFromTheValueAlone)
{
    // Validity tests need no translator: they answer from the value alone.
    EXPECT_FALSE(dstr_is_valid_dev_temperature_enum(static_cast<DEV_TEMPERATURE_ENUM>(0)));
    EXPECT_TRUE(dstr_is_valid_dev_temperature_enum(DEV_TEMPERATURE_COMMERCIAL));
    EXPECT_TRUE(dstr_is_valid_dev_temperature_enum(DEV_TEMPERATURE_MILITARY));
    EXPECT_FALSE(dstr_is_valid_dev_temperature_enum(DEV_TEMPERATURE_GENERIC));
    EXPECT_FALSE(dstr_is_valid_dev_temperature_enum(static_cast<DEV_TEMPERATURE_ENUM>(-1)));
    // With a generic value of 2, migrations have a single legal value, 1. The same holds for
    // element ports below, where 2 is already refused.
    EXPECT_TRUE(dstr_is_valid_dev_migration_enum(DEV_MIGRATION_NONE));
    EXPECT_FALSE(dstr_is_valid_dev_migration_enum(DEV_MIGRATION_GENERIC));
    EXPECT_TRUE(dstr_is_valid_dev_element_port_enum(DEV_ELEMENT_PORT_FAKE));
    EXPECT_FALSE(dstr_is_valid_dev_element_port_enum(static_cast<DEV_ELEMENT_PORT_ENUM>(2)));
}

TEST(DstrTranslator, FixedAliasesLeadToTheirValuesInOneDirection)
{
    struct CASE
    {
        std::function<int(const char*)> lookup;
        const char* text;
        int value;
    };
    // Each lambda casts its enumeration to int, so that lookups of different types fit the one
    // function type in CASE.
    auto cs = [](const char* t) { return static_cast<int>(dstr_get_dev_current_strength_enum_by_string(t)); };
    auto loc = [](const char* t) { return static_cast<int>(dstr_get_dev_location_enum_by_string(t)); };
    auto oct = [](const char* t) { return static_cast<int>(dstr_get_dev_oct_impedance_matching_enum_by_string(t)); };
    auto io = [](const char* t) { return static_cast<int>(dstr_get_dev_io_standard_enum_by_string(t)); };
    auto fam = [](const char* t) { return static_cast<int>(dstr_get_dev_family_enum_by_string(t)); };
    // Some rows expect a miss, shown by the generic value. "default strength" gives 1, but with
    // two blanks it gives 18. EAB_DRIVER_COLUMN gives 10, but with blanks 23. SERIES_34_OHMS gives
    // 6, but SERIES_34_OHM gives 46. An alias thus covers its exact spelling apart from case, not
    // similar ones.
    const CASE cases[] = {
        {cs, "StReNgTh_24mA", 16}, {cs, "default strength", 1}, {cs, "DEFAULT  STRENGTH", 18},
        {loc, "COL", 3}, {loc, "column", 3}, {loc, "EAB_DRIVER_COLUMN", 10}, {loc, "EAB DRIVER COLUMN", 23},
        {oct, "series 34 ohm with calibration", 14}, {oct, "SERIES_34_OHMS_WITH_CALIBRATION", 14},
        {oct, "SERIES 34 OHMS WITH CALIBRATION", 14}, {oct, "SERIES_34_OHM_WITH_CALIBRATION", 14},
        {oct, "SERIES_34_OHMS", 6}, {oct, "SERIES_34_OHM", 46}, {oct, "85_OHMS", 36},
        {io, "AGP", 25}, {io, "1.0V LVCMOS", 15}, {io, "PCML", 67}, {io, "1.5-V PCML", 68},
        {io, "3.3V", 10}, {io, "3.3-V", 10}, {io, "3.3 V", 10},
        {fam, "zennockv(gx)", 18}, {fam, "WOLMERK V (GS/GX)", 51}, {fam, "WOLMERK V (GX/GS)", 51},
        {fam, "WOLMERK V (GS/GT/GX/E)", 51}, {fam, "WOLMERK V (GX/GT/GS/E)", 62}, {fam, "HOSTWIN", 2},
    };
    for (const CASE& c : cases)
        EXPECT_EQ(c.lookup(c.text), c.value) << c.text;
    // "default strength" leads to this value, yet the getters return the table's own strings and
    // not the alias.
    EXPECT_STREQ(dstr_get_user_string(DEV_CURRENT_STRENGTH_DEFAULT), "Default");
    EXPECT_STREQ(dstr_get_debug_string(DEV_CURRENT_STRENGTH_DEFAULT), "DEFAULT");
}

TEST(DstrTranslator, EveryAliasLeadsToItsValueInAnyCase)
{
    struct LIST
    {
        // The pair is a half-open range over a static array, so lists of different lengths can be
        // walked by one loop.
        const DSTR_TEST_ALIAS* begin;
        const DSTR_TEST_ALIAS* end;
        std::function<int(const char*)> lookup;
    };
    const LIST lists[] = {
        {std::begin(s_dev_current_strength_enum_test_aliases), std::end(s_dev_current_strength_enum_test_aliases),
         [](const char* t) { return static_cast<int>(dstr_get_dev_current_strength_enum_by_string(t)); }},
        {std::begin(s_dev_family_enum_test_aliases), std::end(s_dev_family_enum_test_aliases),
         [](const char* t) { return static_cast<int>(dstr_get_dev_family_enum_by_string(t)); }},
        {std::begin(s_dev_io_standard_enum_test_aliases), std::end(s_dev_io_standard_enum_test_aliases),
         [](const char* t) { return static_cast<int>(dstr_get_dev_io_standard_enum_by_string(t)); }},
        {std::begin(s_dev_location_enum_test_aliases), std::end(s_dev_location_enum_test_aliases),
         [](const char* t) { return static_cast<int>(dstr_get_dev_location_enum_by_string(t)); }},
        {std::begin(s_dev_oct_impedance_matching_enum_test_aliases),
         std::end(s_dev_oct_impedance_matching_enum_test_aliases),
         [](const char* t) { return static_cast<int>(dstr_get_dev_oct_impedance_matching_enum_by_string(t)); }},
    };
    // Runs on across the lists, because the inner loop raises it together with the alias pointer.
    size_t count = 0;
    for (const LIST& list : lists)
    {
        for (const DSTR_TEST_ALIAS* a = list.begin; a != list.end; ++a, ++count)
        {
            ASSERT_EQ(list.lookup(a->text), a->value) << a->text;
            // The second lookup uses the lower-case form, so an alias must be found however its
            // caller writes it.
            ASSERT_EQ(list.lookup(lower(a->text).c_str()), a->value) << a->text;
        }
    }
    // The total is 342. It guards against a list that is empty or cut short, which the loop would
    // pass without a word; adding or removing an alias means changing it.
    EXPECT_EQ(count, 34u + 204u + 40u + 4u + 60u);
}

TEST(DstrTranslator, CatalogueAliasesLeadToTheirTargets)
{
    for (const DSTR_TEST_ALIAS& a : s_dev_device_enum_test_aliases)
    {
        ASSERT_EQ(dstr_get_dev_device_enum_by_string(a.text), a.value) << a.text;
        ASSERT_EQ(dstr_get_dev_device_enum_by_string(lower(a.text).c_str()), a.value) << a.text;
        // An alias must differ from the debug string of its target. If they were equal, the entry
        // would be an ordinary name and would test nothing about aliases.
        ASSERT_STRNE(dstr_get_debug_string(static_cast<DEV_DEVICE_ENUM>(a.value)), a.text);
    }
    for (const DSTR_TEST_ALIAS& a : s_dev_part_enum_test_aliases)
    {
        ASSERT_EQ(dstr_get_dev_part_enum_by_string(a.text), a.value) << a.text;
        ASSERT_TRUE(dstr_exists_dev_part_enum_by_string(lower(a.text).c_str())) << a.text;
        // Parts are compared with the user string, where devices above are compared with the debug
        // string.
        ASSERT_STRNE(dstr_get_user_string(a.value), a.text);
    }
}

TEST(DstrTranslator, DuplicateKeyStopsOnlyThatTable)
{
    // Must exist before the loads, so that the messages they post are collected here and can be
    // examined.
    MSG_TEST_CAPTURE capture;
    GEN_STRING_HASH<int> hash;
    // The row index is the stored value, and the count passed to load is the last row, not the
    // array size. A count of 3 loads rows 1 to 3, which gives the three entries expected below.
    const char* const first[] = {"", "ONE", "Two", "three"};
    // Rows 1 and 2 repeat known keys in other case with the same values, 1 and 2, which is
    // accepted silently. Only a repeat with a different value is an error.
    const char* const second[] = {"", "one", "TWO", "ONE", "FOUR"};
    DSTR_TRANSLATOR_INTERNALS::load(hash, first, 3);
    EXPECT_TRUE(capture.messages().empty());
    DSTR_TRANSLATOR_INTERNALS::load(hash, second, 4);  // row 3 meets "ONE" of value 1: rows 3 and 4 stay out
    std::vector<MSG_TEST_RECORD> posted = capture.messages();
    // One message proves that loading ends at the first mismatch; it is not fatal, so the entries
    // stored before it remain usable.
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].kind, MSG_TEST_INTERNAL_ERROR);
    EXPECT_FALSE(posted[0].fatal);
    EXPECT_EQ(posted[0].text, "Duplicate key \"ONE\" found with mismatched values.");
    EXPECT_EQ(posted[0].tag, "DSTR");
    EXPECT_EQ(posted[0].file, "h/dstr_translator_auto.cpp");
    EXPECT_EQ(hash.size(), 3);
    // Keys are stored in upper case: "three" from the first table is found as THREE, and a direct
    // search of the hash has to use that form.
    EXPECT_EQ(hash.find("THREE")->second, 3);
    EXPECT_EQ(hash.find("FOUR"), hash.end());
    // A count of zero or below loads no row and leaves the size at 3.
    DSTR_TRANSLATOR_INTERNALS::load(hash, second, 0);
    DSTR_TRANSLATOR_INTERNALS::load(hash, second, -2);
    EXPECT_EQ(hash.size(), 3);
}

TEST(DstrTranslator, TextWithTheStoredValueZeroIsANonFatalError)
{
    MSG_TEST_CAPTURE capture;
    // The entries go straight into the translator's own hashes, in upper case because lookups
    // convert their text before searching. They are not removed afterwards, so later lookups in
    // the same process would still find them.
    DSTR_TRANSLATOR_INTERNALS::family_hash()["NO VALUE"] = 0;
    DSTR_TRANSLATOR_INTERNALS::part_hash()["NO PART"] = 0;
    EXPECT_EQ(dstr_get_dev_family_enum_by_string("no value"), DEV_FAMILY_INVALID);
    EXPECT_EQ(dstr_get_dev_part_enum_by_string("No Part"), DEV_PART_INVALID);
    // Existence depends on the key alone, so a stored 0 still counts as present. The call also
    // posts nothing, as only two messages are expected below.
    EXPECT_TRUE(dstr_exists_dev_family_enum_by_string("NO VALUE"));
    std::vector<MSG_TEST_RECORD> posted = capture.messages();
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_FALSE(posted[0].fatal);
    EXPECT_EQ(posted[0].text, "The calling function has passed a string for which there is no DEV_FAMILY_ENUM");
    EXPECT_EQ(posted[1].text, "The calling function has passed a string for which there is no DEV_PART_ENUM");
    EXPECT_EQ(posted[1].tag, "DSTR");
}

// The first use is concurrent only if nothing earlier in the process has already had the
// translator built.
TEST(DstrTranslator, ConcurrentFirstUseBuildsOneTranslator)
{
    constexpr int threads = 16;
    std::vector<const DSTR_TRANSLATOR*> seen(threads);
    std::vector<int> results(threads);
    test_run_together(threads, [&](int i) {
        // Odd threads look up a real part and even ones an unknown name, so hits and misses run
        // side by side. The sum folds the part and family answers into one int, written to the
        // thread's own slot.
        results[i] = dstr_get_dev_part_enum_by_string(i % 2 ? "TK4ZGX150HM31R7BD" : "no such part") +
                     dstr_get_dev_family_enum_by_string("Jebro 10");
        seen[i] = DSTR_TRANSLATOR::get_instance();
    });
    // Looked up again once the threads are done, as the reference for the odd ones; the even ones
    // must have got DEV_PART_GENERIC.
    int part = dstr_get_dev_part_enum_by_string("TK4ZGX150HM31R7BD");
    for (int i = 0; i < threads; ++i)
    {
        // Equal pointers show that all threads were given the same translator, whichever of them
        // came first.
        EXPECT_EQ(seen[i], seen[0]);
        EXPECT_EQ(results[i], (i % 2 ? part : DEV_PART_GENERIC) + DEV_FAMILY_JOSTLEMAR);
    }
}
