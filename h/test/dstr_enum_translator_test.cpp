/*
 * Checks how enumeration values and their names map to each other, and the fatal internal errors
 * that illegal values raise. DSTR_QTL_TEST_CASE turns each enumeration of DSTR_QTL_ENUMS into an
 * ENUM_CASE whose functions take and return plain int, so a single loop over all_enums() can serve
 * them all. Such loops compare the mappings with one another, while the tables of literal names
 * and numbers catch a change that leaves the mappings consistent. Tests that provoke fatal errors
 * go through DstrQtlFatal, whose capture has to be running before the call. The last test makes
 * many threads look up the same translators together.
 */
#include "dstr_qtl_enums_auto.h"
#include "dstr_qtl_translator_access.h"
#include "qtl_enum_translator.h"

#include "msg.h"
#include "msg_test.h"
#include "test_threads.h"
#include "thr.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "dstr_qtl_enum_cases_auto.h"

namespace
{
// What the tests need of one enumeration, reached through its exported functions.
struct ENUM_CASE
{
    const char* name;
    // Path that the report of a fatal error must carry, compared character by character in
    // expect_illegal.
    const char* source;
    // Legal values run from 0 to count - 1 without gaps; count itself is the first illegal one.
    int count;
    bool has_user_strings;
    std::function<const QTL_ENUM_TRANSLATOR*(int)> translator;
    std::function<bool(const char*)> exists;
    // Gives -1 for a text that names no value.
    std::function<int(const char*)> get_by_string;
    std::function<const char*(int)> debug_string;
    // Null for a value that has no user string. An illegal value is fatal only where
    // has_user_strings is set; elsewhere it gives null too.
    std::function<const char*(int)> user_string;
};

// The casts from int let a test pass values outside the enumeration, and the enumeration type
// picks the right overload of the functions that all enumerations share. The comma at the end
// separates the rows when DSTR_QTL_ENUMS repeats the macro.
#define DSTR_QTL_TEST_CASE(E, lower, count, has_user)                                  \
    ENUM_CASE{#E,                                                                     \
              "h/dstr_" #lower "_translator_auto.cpp",                                \
              count,                                                                  \
              has_user,                                                               \
              [](int v) { return qtl_get_translator(static_cast<E>(v)); },            \
              [](const char* t) { return dstr_exists_##lower##_by_string(t); },       \
              [](const char* t) { return static_cast<int>(dstr_get_##lower##_by_string(t)); }, \
              [](int v) { return dstr_get_debug_string(static_cast<E>(v)); },         \
              [](int v) { return dstr_get_user_string(static_cast<E>(v)); }},

const std::vector<ENUM_CASE>& all_enums()
{
    // Built on the first call and then shared, so references to its elements stay valid for the
    // whole run.
    static const std::vector<ENUM_CASE> cases = {DSTR_QTL_ENUMS(DSTR_QTL_TEST_CASE)};
    return cases;
}

std::string to_lower(const char* text)
{
    std::string s(text);
    for (char& c : s)
    {
        // std::tolower is undefined for negative values other than EOF, which a plain char above
        // 127 can be; hence the step through unsigned char.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return s;
}

bool equal_ignoring_case(const char* a, const char* b)
{
    // Neither text may be null, since to_lower builds a std::string from it; callers test for null
    // first.
    return to_lower(a) == to_lower(b);
}

// Fatal internal errors are captured instead of going to standard error.
class DstrQtlFatal : public ::testing::Test
{
protected:
    void SetUp() override { msg_test_start_capture(); }
    void TearDown() override { msg_test_stop_capture(); }

    // The report names the translator's source exactly, by its path in the tree.
    static void expect_illegal(const ENUM_CASE& e, const std::function<void()>& call)
    {
        const std::string text = std::string("The calling function has passed an illegal ") + e.name + ".";
        EXPECT_FATAL_INTERNAL_ERROR_IN(call(), text, "DSTR", e.source);
        const std::vector<MSG_TEST_RECORD> records = msg_test_get_messages();
        // Guards the calls of back() below, which need a record. A failure leaves only this
        // helper, so the caller's loop goes on with its next value.
        ASSERT_FALSE(records.empty());
        EXPECT_EQ(records.back().file, e.source);
        EXPECT_GT(records.back().line, 0);
    }
};
}  // namespace

TEST(DstrQtl, EveryTableStringLeadsBackToItsValue)
{
    // Adding or removing an enumeration changes this number, and with it the total at the end of
    // IllegalValuesAreFatalInternalErrors.
    ASSERT_EQ(all_enums().size(), 43u);
    for (const ENUM_CASE& e : all_enums())
    {
        SCOPED_TRACE(e.name);
        for (int v = 0; v < e.count; ++v)
        {
            const char* debug = e.debug_string(v);
            // Has to stop the test, because to_lower below cannot take a null.
            ASSERT_NE(debug, nullptr) << v;
            // A debug name must lead back to exactly its own value, even if another value has the
            // same text as its user string.
            EXPECT_EQ(e.get_by_string(debug), v) << debug;
            EXPECT_EQ(e.get_by_string(to_lower(debug).c_str()), v) << debug;
            EXPECT_TRUE(e.exists(debug)) << debug;
            EXPECT_EQ(e.translator(0)->get_debug_string(v), debug);

            const char* user = e.user_string(v);
            if (!e.has_user_strings)
            {
                EXPECT_EQ(user, nullptr) << v;
                continue;
            }
            // Compares pointers, not texts: both routes must hand out the same string, or both
            // null.
            EXPECT_EQ(e.translator(0)->get_user_string(v), user);
            if (user != nullptr)
            {
                // A user string that a later value shares names the later value.
                const int found = e.get_by_string(user);
                // For example, value 1 of DEV_BOARD_MODEL_TYPE_ENUM has the user string "Typical",
                // but looking that up gives 2. This passes because 2 is greater than 1 and its
                // user string is the same apart from case. A lookup that gave an earlier value, or
                // -1, would fail.
                EXPECT_TRUE(found == v || (found > v && e.user_string(found) != nullptr &&
                                           equal_ignoring_case(e.user_string(found), user)))
                    << user << " gives " << found;
                EXPECT_TRUE(e.exists(user)) << user;
            }
        }
        // The cast gives the null the same type as the other elements; a bare nullptr would keep
        // the list's type from being deduced.
        for (const char* unknown : {"", "NO_SUCH_NAME", " ", "IN ", "_", static_cast<const char*>(nullptr)})
        {
            // Neither a stream nor a std::string accepts a null char pointer, so messages show a
            // substitute.
            const std::string shown = unknown != nullptr ? unknown : "(null)";
            EXPECT_EQ(e.get_by_string(unknown), -1) << '"' << shown << '"';
            EXPECT_FALSE(e.exists(unknown)) << '"' << shown << '"';
            EXPECT_EQ(e.translator(0)->get_value_by_string(unknown), -1);
        }
    }
}

TEST(DstrQtl, TranslatorIsTheSameObjectForEveryArgument)
{
    for (const ENUM_CASE& e : all_enums())
    {
        const QTL_ENUM_TRANSLATOR* first = e.translator(0);
        ASSERT_NE(first, nullptr) << e.name;
        // The argument serves only to choose the enumeration, so even values outside it must give
        // the translator and raise no error.
        for (int v : {-1, 1, e.count - 1, e.count, 100000})
        {
            EXPECT_EQ(e.translator(v), first) << e.name << " " << v;
        }
    }
    // Distinct enumerations have distinct translators.
    EXPECT_NE(qtl_get_translator(DEV_TIER_ENUM{}), qtl_get_translator(GEN_SIDE_ENUM{}));
}

TEST(DstrQtl, NamedCases)
{
    struct CASE
    {
        // Holds lookups of different enumerations in one table; their results must convert to int
        // implicitly.
        std::function<int(const char*)> lookup;
        const char* text;
        int value;
    };
    // Several spellings may lead to one value: "DRIVER_CAP" is the debug name of 3 and
    // "sw_driver_cap" its user string, while "CAP" is neither and still gives 3. Case is ignored
    // but spacing is not, so "unsigned int" gives 6 and the same words with two spaces give -1. In
    // DPOW_LE_PORT_ENUM the inputs follow OUT11, which puts IN0 at 12 and IN14 at 12 + 14 = 26.
    const CASE cases[] = {
        {dstr_get_dev_board_model_type_enum_by_string, "Typical", 2},
        {dstr_get_dev_board_model_type_enum_by_string, "typical", 2},
        {dstr_get_dev_board_model_type_enum_by_string, "JEDEC", 1},
        {dstr_get_dev_board_model_type_enum_by_string, "None", 0},
        {dstr_get_dev_dsp_mode_enum_by_string, "MODE1A", 0},
        {dstr_get_dev_dsp_mode_enum_by_string, "mode1a", 0},
        {dstr_get_dev_dsp_mode_enum_by_string, "Mode1A", 0},
        {dstr_get_dev_io_rule_area_enum_by_string, "FAKE", 5},
        {dstr_get_dev_io_rule_area_enum_by_string, "i/o", 0},
        {dstr_get_dev_routing_switch_enum_by_string, "CAP", 3},
        {dstr_get_dev_routing_switch_enum_by_string, "cap", 3},
        {dstr_get_dev_routing_switch_enum_by_string, "DRIVER_CAP", 3},
        {dstr_get_dev_routing_switch_enum_by_string, "sw_driver_cap", 3},
        {dstr_get_gen_type_enum_by_string, "unsigned int", 6},
        {dstr_get_gen_type_enum_by_string, "String", 12},
        {dstr_get_gen_type_enum_by_string, "STRING", 12},
        {dstr_get_gen_type_enum_by_string, "STL_STRING", 12},
        {dstr_get_gen_type_enum_by_string, "byte", 2},
        {dstr_get_gen_type_enum_by_string, "word", 4},
        {dstr_get_gen_type_enum_by_string, "enum", 7},
        {dstr_get_gen_type_enum_by_string, "ENUM_GENERAL", 7},
        {dstr_get_gen_type_enum_by_string, "unsigned  int", -1},
        {dstr_get_dev_power_type_name_enum_by_string, "VCCIO_HPS", 45},
        {dstr_get_dev_power_type_name_enum_by_string, "VCCN_HPS", 45},
        {dstr_get_dpow_le_port_enum_by_string, "OUT11", 11},
        {dstr_get_dpow_le_port_enum_by_string, "IN0", 12},
        {dstr_get_dpow_le_port_enum_by_string, "in14", 26},
    };
    for (const CASE& c : cases)
    {
        EXPECT_EQ(c.lookup(c.text), c.value) << c.text;
    }

    EXPECT_STREQ(dstr_get_user_string(DEV_BOARD_MODEL_TYPE_JEDEC), "Typical");
    // A value can have a debug name and still no user string, even in an enumeration that has
    // some.
    EXPECT_EQ(dstr_get_user_string(DEV_IO_RULE_AREA_FAKE), nullptr);
    EXPECT_EQ(dstr_get_user_string(DEV_ROUTING_SWITCH_NONE), nullptr);
    EXPECT_STREQ(dstr_get_user_string(DEV_ROUTING_SWITCH_DRIVER_CAP), "sw_driver_cap");
    EXPECT_STREQ(dstr_get_debug_string(static_cast<DEV_ROUTING_SWITCH_ENUM>(479)), "FAKE5");
    EXPECT_EQ(dstr_get_user_string(GEN_TYPE_ENUM_IFACE), nullptr);
    EXPECT_STREQ(dstr_get_debug_string(DEV_TIER_OUT), "OUT");
    EXPECT_STREQ(dstr_get_debug_string(static_cast<DPOW_LE_BLOCK_ENUM>(261)), "LUTRAM_DECODER");
    EXPECT_STREQ(dstr_get_debug_string(static_cast<DPOW_LE_PORT_ENUM>(26)), "IN14");
}

TEST(DstrQtl, RoutingSwitchNamesThatOtherLibrariesRelyOn)
{
    EXPECT_EQ(DEV_ROUTING_SWITCH_END, 480);
    // An enumerator inserted ahead of a pinned one shifts it: a new entry right after LIM (46)
    // would take 47 from LIM_SNEAK. The entries are spread over the range so that the first
    // failing one shows roughly where the numbering moved.
    const std::pair<int, const char*> pinned[] = {
        {0, "NONE"},           {1, "DUMMY"},          {2, "NIL"},           {3, "DRIVER_CAP"},
        {4, "LAB_OBUFF"},      {5, "LOCAL_LINE_OBUFF"}, {6, "SEG4V"},       {24, "SEG12V"},
        {45, "SEG8V"},         {46, "LIM"},           {47, "LIM_SNEAK"},    {48, "LIM_SNEAK_RIGHT"},
        {59, "LIM12"},         {60, "LIM12_RIGHT"},   {67, "LIM18"},        {74, "LEIMA"},
        {77, "LEIMB"},         {86, "LEIMDC0"},       {87, "LEIMDC1"},      {88, "LEIME0"},
        {89, "LEIME1"},        {90, "LEIMF0"},        {91, "LEIMF1"},       {120, "SEAB_OBUFF"},
        {124, "HIO_OBUFF"},    {176, "VIOBUS"},       {177, "SCLK_DRIVER"}, {201, "TBIOCLK_MUX"},
        {204, "TBIOCLK_DRIVER"}, {212, "LRIO_PCLK_BUFFER"}, {218, "FDIM_SEG4V"}, {235, "FDIM_SEG24H"},
        {266, "EDGE_LIM"},     {287, "SECTION_CLOCK"}, {306, "ROWCLK_MUX"}, {309, "ROWCLK_DRIVER"},
        {361, "SCLK_PREBUFF"}, {362, "SCLK_MUX"},     {363, "SCLK_PREDRIVER"}, {441, "PWR_H3"},
        {474, "PWR_HSSI_CLK_IN"}, {475, "FAKE1"},     {479, "FAKE5"},
    };
    for (const auto& [value, name] : pinned)
    {
        EXPECT_STREQ(dstr_get_debug_string(static_cast<DEV_ROUTING_SWITCH_ENUM>(value)), name) << value;
    }
}

TEST(DstrQtl, EnumerationsWithoutUserStringsGiveNullForAnyValue)
{
    // No translator is needed for these: the answer is null at once.
    for (int v : {-5, 0, 1, 1000})
    {
        EXPECT_EQ(dstr_get_user_string(static_cast<DEV_SLEW_RATE_ENUM>(v)), nullptr);
        EXPECT_EQ(dstr_get_user_string(static_cast<DPOW_LE_BLOCK_ENUM>(v)), nullptr);
        // The translator's own method must agree with the free function and not treat -5 or 1000
        // as illegal, although its get_debug_string would.
        EXPECT_EQ(qtl_get_translator(DEV_SLEW_RATE_ENUM{})->get_user_string(v), nullptr);
    }
    for (const ENUM_CASE& e : all_enums())
    {
        if (!e.has_user_strings)
        {
            for (int v : {-1, e.count, 1000})
            {
                EXPECT_EQ(e.user_string(v), nullptr) << e.name << " " << v;
                EXPECT_EQ(e.translator(0)->get_user_string(v), nullptr) << e.name << " " << v;
            }
        }
    }
}

TEST_F(DstrQtlFatal, IllegalValuesAreFatalInternalErrors)
{
    for (const ENUM_CASE& e : all_enums())
    {
        // One below the range, the first value past it, and one far beyond.
        for (int v : {-1, e.count, 1 << 30})
        {
            expect_illegal(e, [&] { e.debug_string(v); });
            expect_illegal(e, [&] { e.translator(0)->get_debug_string(v); });
            // Without user strings these calls return null instead of failing, so no error may be
            // expected of them.
            if (e.has_user_strings)
            {
                expect_illegal(e, [&] { e.user_string(v); });
                expect_illegal(e, [&] { e.translator(0)->get_user_string(v); });
            }
        }
    }
    // All 43 enumerations fail for debug strings and 26 of them also for user strings, each with 3
    // values through 2 routes: 69 * 3 * 2 = 414. An exact total also shows that no call reported
    // twice.
    EXPECT_EQ(msg_test_count(MSG_TEST_INTERNAL_ERROR), (43u + 26u) * 3u * 2u);
}

TEST_F(DstrQtlFatal, FirstUseWithAnIllegalValueStillBuildsTheTranslator)
{
    // Nothing used DEV_TIER_ENUM before in this process.
    EXPECT_FATAL_INTERNAL_ERROR(dstr_get_debug_string(static_cast<DEV_TIER_ENUM>(3)),
                                "The calling function has passed an illegal DEV_TIER_ENUM.", "DSTR");
    // After the failed call, lookups by name and by value must both work, so the error may not
    // leave the translator half built.
    EXPECT_EQ(dstr_get_dev_tier_enum_by_string("middle"), DEV_TIER_MIDDLE);
    EXPECT_STREQ(dstr_get_debug_string(static_cast<DEV_TIER_ENUM>(2)), "OUT");
}

// Many threads make the first call of several translators at once.
TEST(DstrQtl, ConcurrentFirstUseGivesEveryThreadTheSameTranslator)
{
    constexpr int THREADS = 16;
    std::vector<const QTL_ENUM_TRANSLATOR*> routing(THREADS), tier(THREADS), block(THREADS);
    // Each thread writes only its own slot, so no lock is needed. The elements are int because
    // std::vector<bool> packs its flags, and neighbouring threads would then write to the same
    // memory.
    std::vector<int> failures(THREADS, 0);
    test_run_together(THREADS, [&](int t) {
        // Each thread starts on another function of the same translators.
        switch (t % 3)
        {
            case 0: failures[t] += dstr_get_dev_routing_switch_enum_by_string("LEIMA") != 74; break;
            case 1: failures[t] += std::strcmp(dstr_get_debug_string(static_cast<DEV_ROUTING_SWITCH_ENUM>(124)), "HIO_OBUFF") != 0; break;
            default: failures[t] += !dstr_exists_dev_routing_switch_enum_by_string("section_clock"); break;
        }
        // A mismatch adds 1, so a thread ends with 0 to 3 failures. They are counted here and
        // asserted after the threads have finished.
        failures[t] += dstr_get_dpow_le_block_enum_by_string("lutram_decoder") != 261;
        failures[t] += std::strcmp(dstr_get_debug_string(DEV_TIER_MIDDLE), "MIDDLE") != 0;
        routing[t] = qtl_get_translator(DEV_ROUTING_SWITCH_ENUM{});
        tier[t] = qtl_get_translator(DEV_TIER_ENUM{});
        block[t] = qtl_get_translator(DPOW_LE_BLOCK_ENUM{});
    });
    for (int t = 0; t < THREADS; ++t)
    {
        EXPECT_EQ(failures[t], 0) << t;
        // Equal pointers in all slots mean that no thread got a second translator of its own.
        EXPECT_EQ(routing[t], routing[0]);
        EXPECT_EQ(tier[t], tier[0]);
        EXPECT_EQ(block[t], block[0]);
    }
}
