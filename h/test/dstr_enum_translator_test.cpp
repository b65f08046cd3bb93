#include "dstr_qtl_enums_auto.h"
#include "dstr_qtl_translator_access.h"
#include "qtl_enum_translator.h"

#include "msg.h"
#include "msg_test.h"
#include "thr.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "dstr_qtl_enum_cases_auto.h"

namespace
{
// What the tests need of one enumeration, reached through its exported functions.
struct ENUM_CASE
{
    const char* name;
    const char* source;
    int count;
    bool has_user_strings;
    std::function<const QTL_ENUM_TRANSLATOR*(int)> translator;
    std::function<bool(const char*)> exists;
    std::function<int(const char*)> get_by_string;
    std::function<const char*(int)> debug_string;
    std::function<const char*(int)> user_string;
};

#define DSTR_QTL_TEST_CASE(E, lower, count, has_user)                                  \
    ENUM_CASE{#E,                                                                     \
              "h/dstr_" #lower "_translator_auto",                                    \
              count,                                                                  \
              has_user,                                                               \
              [](int v) { return qtl_get_translator(static_cast<E>(v)); },            \
              [](const char* t) { return dstr_exists_##lower##_by_string(t); },       \
              [](const char* t) { return static_cast<int>(dstr_get_##lower##_by_string(t)); }, \
              [](int v) { return dstr_get_debug_string(static_cast<E>(v)); },         \
              [](int v) { return dstr_get_user_string(static_cast<E>(v)); }},

const std::vector<ENUM_CASE>& all_enums()
{
    static const std::vector<ENUM_CASE> cases = {DSTR_QTL_ENUMS(DSTR_QTL_TEST_CASE)};
    return cases;
}

std::string to_lower(const char* text)
{
    std::string s(text);
    for (char& c : s)
    {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return s;
}

bool equal_ignoring_case(const char* a, const char* b)
{
    return to_lower(a) == to_lower(b);
}

// Fatal internal errors are captured instead of going to standard error.
class DstrQtlFatal : public ::testing::Test
{
protected:
    void SetUp() override { msg_test_start_capture(); }
    void TearDown() override { msg_test_stop_capture(); }

    static void expect_illegal(const ENUM_CASE& e, const std::function<void()>& call)
    {
        try
        {
            call();
            ADD_FAILURE() << e.name << ": no internal error";
        }
        catch (const MSG_FATAL_INTERNAL_ERROR& error)
        {
            EXPECT_EQ(error.text(), std::string("The calling function has passed an illegal ") + e.name + ".");
            EXPECT_EQ(error.tag(), "DSTR");
            EXPECT_EQ(error.file(), e.source);
            EXPECT_GT(error.line(), 0);
        }
    }
};
}  // namespace

TEST(DstrQtl, EveryTableStringLeadsBackToItsValue)
{
    ASSERT_EQ(all_enums().size(), 43u);
    for (const ENUM_CASE& e : all_enums())
    {
        SCOPED_TRACE(e.name);
        for (int v = 0; v < e.count; ++v)
        {
            const char* debug = e.debug_string(v);
            ASSERT_NE(debug, nullptr) << v;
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
            EXPECT_EQ(e.translator(0)->get_user_string(v), user);
            if (user != nullptr)
            {
                // A user string that a later value shares names the later value.
                const int found = e.get_by_string(user);
                EXPECT_TRUE(found == v || (found > v && e.user_string(found) != nullptr &&
                                           equal_ignoring_case(e.user_string(found), user)))
                    << user << " gives " << found;
                EXPECT_TRUE(e.exists(user)) << user;
            }
        }
        for (const char* unknown : {"", "NO_SUCH_NAME", " ", "IN ", "_"})
        {
            EXPECT_EQ(e.get_by_string(unknown), -1) << '"' << unknown << '"';
            EXPECT_FALSE(e.exists(unknown)) << '"' << unknown << '"';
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
        std::function<int(const char*)> lookup;
        const char* text;
        int value;
    };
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
        for (int v : {-1, e.count, 1 << 30})
        {
            expect_illegal(e, [&] { e.debug_string(v); });
            expect_illegal(e, [&] { e.translator(0)->get_debug_string(v); });
            if (e.has_user_strings)
            {
                expect_illegal(e, [&] { e.user_string(v); });
                expect_illegal(e, [&] { e.translator(0)->get_user_string(v); });
            }
        }
    }
    EXPECT_EQ(msg_test_count(MSG_TEST_INTERNAL_ERROR), (43u + 26u) * 3u * 2u);
}

TEST_F(DstrQtlFatal, FirstUseWithAnIllegalValueStillBuildsTheTranslator)
{
    // Nothing used DEV_TIER_ENUM before in this process.
    EXPECT_THROW(dstr_get_debug_string(static_cast<DEV_TIER_ENUM>(3)), MSG_FATAL_INTERNAL_ERROR);
    EXPECT_EQ(dstr_get_dev_tier_enum_by_string("middle"), DEV_TIER_MIDDLE);
    EXPECT_STREQ(dstr_get_debug_string(static_cast<DEV_TIER_ENUM>(2)), "OUT");
}

// Many threads make the first call of several translators at once.
TEST(DstrQtl, ConcurrentFirstUseGivesEveryThreadTheSameTranslator)
{
    constexpr int THREADS = 16;
    std::atomic<int> waiting{THREADS};
    std::vector<const QTL_ENUM_TRANSLATOR*> routing(THREADS), tier(THREADS), block(THREADS);
    std::vector<int> failures(THREADS, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t)
    {
        threads.emplace_back([&, t] {
            waiting.fetch_sub(1);
            while (waiting.load() > 0)
            {
                std::this_thread::yield();
            }
            // Each thread starts on another function of the same translators.
            switch (t % 3)
            {
                case 0: failures[t] += dstr_get_dev_routing_switch_enum_by_string("LEIMA") != 74; break;
                case 1: failures[t] += std::strcmp(dstr_get_debug_string(static_cast<DEV_ROUTING_SWITCH_ENUM>(124)), "HIO_OBUFF") != 0; break;
                default: failures[t] += !dstr_exists_dev_routing_switch_enum_by_string("section_clock"); break;
            }
            failures[t] += dstr_get_dpow_le_block_enum_by_string("lutram_decoder") != 261;
            failures[t] += std::strcmp(dstr_get_debug_string(DEV_TIER_MIDDLE), "MIDDLE") != 0;
            routing[t] = qtl_get_translator(DEV_ROUTING_SWITCH_ENUM{});
            tier[t] = qtl_get_translator(DEV_TIER_ENUM{});
            block[t] = qtl_get_translator(DPOW_LE_BLOCK_ENUM{});
        });
    }
    for (std::thread& thread : threads)
    {
        thread.join();
    }
    for (int t = 0; t < THREADS; ++t)
    {
        EXPECT_EQ(failures[t], 0) << t;
        EXPECT_EQ(routing[t], routing[0]);
        EXPECT_EQ(tier[t], tier[0]);
        EXPECT_EQ(block[t], block[0]);
    }
}

// ---------------------------------------------------------------------------
// The access layer itself, on a translator of the test's own with the mutex
// calls counted. The library's own copies of these calls are internal to it.
// ---------------------------------------------------------------------------
namespace
{
std::atomic<int> s_lock_count{0};
std::atomic<int> s_construction_count{0};
std::atomic<int> s_failures_left{0};

struct COUNTING_TRANSLATOR
{
    COUNTING_TRANSLATOR() : m_value(7)
    {
        if (s_failures_left.load() > 0)
        {
            s_failures_left.fetch_sub(1);
            throw std::bad_alloc();
        }
        s_construction_count.fetch_add(1);
        // Widen the window in which other threads may come for the object.
        std::this_thread::yield();
    }
    int m_value;

    static THR_MUTEX_IMPL* m_mutex;
    static COUNTING_TRANSLATOR* m_instance;
    static DSTR_QTL_READY_FLAG m_ready;
};
THR_MUTEX_IMPL* COUNTING_TRANSLATOR::m_mutex = nullptr;
COUNTING_TRANSLATOR* COUNTING_TRANSLATOR::m_instance = nullptr;
DSTR_QTL_READY_FLAG COUNTING_TRANSLATOR::m_ready;

using ACCESS = DSTR_QTL_TRANSLATOR_ACCESS<COUNTING_TRANSLATOR>;
}  // namespace

THR_MUTEX_IMPL* dstr_qtl_mutex_create()
{
    return thr_mutex_create();
}
void dstr_qtl_mutex_lock(THR_MUTEX_IMPL* mutex)
{
    s_lock_count.fetch_add(1);
    thr_mutex_lock(mutex);
}
void dstr_qtl_mutex_unlock(THR_MUTEX_IMPL* mutex)
{
    thr_mutex_unlock(mutex);
}
void dstr_qtl_mutex_destroy(THR_MUTEX_IMPL* mutex)
{
    thr_mutex_destroy(mutex);
}

TEST(DstrQtlAccess, FirstCallBuildsSecondSetsReadyLaterOnesTakeNoLock)
{
    ACCESS lifetime;
    ASSERT_NE(COUNTING_TRANSLATOR::m_mutex, nullptr);

    COUNTING_TRANSLATOR* first = ACCESS::get_instance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->m_value, 7);
    EXPECT_EQ(s_lock_count.load(), 1);
    EXPECT_FALSE(COUNTING_TRANSLATOR::m_ready.is_set());

    EXPECT_EQ(ACCESS::get_instance(), first);
    EXPECT_EQ(s_lock_count.load(), 2);
    EXPECT_TRUE(COUNTING_TRANSLATOR::m_ready.is_set());

    for (int i = 0; i < 10; ++i)
    {
        EXPECT_EQ(ACCESS::get_instance(), first);
    }
    EXPECT_EQ(s_lock_count.load(), 2);
    EXPECT_EQ(s_construction_count.load(), 1);
}

TEST(DstrQtlAccess, FailedConstructionLeavesNothingAndReleasesTheMutex)
{
    ACCESS lifetime;
    s_failures_left = 1;
    EXPECT_THROW(ACCESS::get_instance(), std::bad_alloc);
    EXPECT_EQ(COUNTING_TRANSLATOR::m_instance, nullptr);
    EXPECT_FALSE(COUNTING_TRANSLATOR::m_ready.is_set());

    // Another thread must not wait on a mutex left locked; the next call builds anew.
    COUNTING_TRANSLATOR* built = nullptr;
    std::thread other([&] { built = ACCESS::get_instance(); });
    other.join();
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(s_construction_count.load(), 1);
    EXPECT_EQ(ACCESS::get_instance(), built);
}

TEST(DstrQtlAccess, ConcurrentFirstCallsConstructOnce)
{
    ACCESS lifetime;
    constexpr int THREADS = 16;
    std::atomic<int> waiting{THREADS};
    std::vector<COUNTING_TRANSLATOR*> got(THREADS, nullptr);
    std::vector<int> values(THREADS, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t)
    {
        threads.emplace_back([&, t] {
            waiting.fetch_sub(1);
            while (waiting.load() > 0)
            {
                std::this_thread::yield();
            }
            for (int i = 0; i < 100; ++i)
            {
                got[t] = ACCESS::get_instance();
                values[t] = got[t]->m_value;
            }
        });
    }
    for (std::thread& thread : threads)
    {
        thread.join();
    }
    EXPECT_EQ(s_construction_count.load(), 1);
    for (int t = 0; t < THREADS; ++t)
    {
        EXPECT_EQ(got[t], got[0]);
        EXPECT_EQ(values[t], 7);
    }
    EXPECT_TRUE(COUNTING_TRANSLATOR::m_ready.is_set());
}

TEST(DstrQtlAccess, UnloadDestroysTheMutexOnly)
{
    COUNTING_TRANSLATOR* built = nullptr;
    {
        ACCESS lifetime;
        built = ACCESS::get_instance();
    }
    EXPECT_EQ(COUNTING_TRANSLATOR::m_mutex, nullptr);
    EXPECT_EQ(COUNTING_TRANSLATOR::m_instance, built);
    EXPECT_EQ(built->m_value, 7);
}
