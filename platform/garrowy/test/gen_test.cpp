/*
 * Checks the text, number, temporary file, folder, time, random number and profile functions,
 * mostly against literal tables and injected values. A typical test sets an override, calls the
 * ordinary getter, which prefers the override to the system, and compares the result. The
 * overrides belong to the whole process, so tests can't run side by side in it, and the fixture
 * clears them after each test.
 */
#include "gen.h"
#include "gen_test.h"
#include "test_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

class GenTest : public ::testing::Test
{
protected:
    // Runs even after a failed ASSERT, so no override reaches the next test. It doesn't restore
    // environment variables.
    void TearDown() override { gen_test_reset(); }
};

TEST_F(GenTest, CaseConversionTouchesOnlyAsciiLetters)
{
    // The byte 0xE9 is a letter in some locales but must stay as it is. The escape ends before
    // "z", which is no hex digit.
    std::string s = "abc-XYZ_09 \xe9z";
    gen_toupper(s);
    EXPECT_EQ(s, "ABC-XYZ_09 \xe9Z");
    gen_tolower(s);
    EXPECT_EQ(s, "abc-xyz_09 \xe9z");
}

TEST_F(GenTest, StricmpTable)
{
    struct ROW
    {
        const char* a;
        const char* b;
        int sign;
    };
    const ROW rows[] = {
        {"abc", "ABC", 0}, {"", "", 0},     {"abc", "abd", -1}, {"ABD", "abc", 1}, {"ab", "abc", -1},
        {"abc", "ab", 1},  {nullptr, "", -1}, {"", nullptr, 1}, {nullptr, nullptr, 0}, {"Enum", "ENUM", 0},
    };
    for (const auto& r : rows) {
        const int got = gen_stricmp(r.a, r.b);
        // Only the sign is compared, since (got > 0) - (got < 0) reduces any result to -1, 0 or 1.
        // The null tests keep a null pointer out of the message stream.
        EXPECT_EQ((got > 0) - (got < 0), r.sign) << (r.a ? r.a : "(null)") << " vs " << (r.b ? r.b : "(null)");
    }
}

TEST_F(GenTest, TrimTable)
{
    const std::pair<std::string, std::string> rows[] = {
        {"  EP4CE22F17C8 \t\r\n", "EP4CE22F17C8"}, {"", ""}, {" \t\n", ""}, {"a b", "a b"}, {"\va\f", "a"},
    };
    for (const auto& [in, out] : rows) {
        const std::string copy = in;
        EXPECT_EQ(gen_remove_leading_and_trailing_white_spaces(in), out);
        EXPECT_EQ(in, copy);
    }
}

TEST_F(GenTest, StrtoQwordTable)
{
    struct ROW
    {
        const char* text;
        int base;
        std::uint64_t value;
        // Counted from the start of the text, with white space and sign: "  +42z" consumes 5
        // characters.
        int consumed;
    };
    const ROW rows[] = {
        {"12345", 10, 12345u, 5},
        {"FFFFFFFFFFFFFFFF", 16, UINT64_MAX, 16},
        {"0x1aB", 16, 0x1ABu, 5},
        {"0x1aB", 0, 0x1ABu, 5},
        {"017", 0, 15u, 3},
        {"  +42z", 10, 42u, 5},
        {"18446744073709551615", 10, UINT64_MAX, 20},
        {"18446744073709551616", 10, UINT64_MAX, 20},  // saturates
        {"xyz", 10, 0u, 0},
        {"", 16, 0u, 0},
        {"0x", 16, 0u, 1},  // the "0" is the number
    };
    for (const auto& r : rows) {
        // Null before each call, so the check below depends on the function setting it even when
        // nothing is parsed.
        char* end = nullptr;
        EXPECT_EQ(gen_local_strtoQWORD(r.text, &end, r.base), r.value) << r.text;
        EXPECT_EQ(end - r.text, r.consumed) << r.text;
    }
    EXPECT_EQ(gen_local_strtoQWORD(nullptr, nullptr, 10), 0u);
}

TEST_F(GenTest, AtoiAndAtofTables)
{
    // Covers trailing text, which is ignored, and both saturation limits, which must not wrap.
    const std::pair<const char*, int> ints[] = {
        {"2", 2}, {" -17abc", -17}, {"+5", 5}, {"abc", 0}, {"", 0}, {"99999999999", INT_MAX}, {"-99999999999", INT_MIN},
    };
    for (const auto& [text, value] : ints) {
        EXPECT_EQ(gen_local_atoi(text), value) << text;
    }
    EXPECT_EQ(gen_local_atoi(nullptr), 0);

    const std::pair<const char*, double> reals[] = {
        {"2.5", 2.5}, {" -0.125x", -0.125}, {"+1e3", 1000.0}, {"abc", 0.0}, {"", 0.0}, {"10", 10.0},
    };
    for (const auto& [text, value] : reals) {
        EXPECT_DOUBLE_EQ(gen_local_atof(text), value) << text;
    }
}

TEST_F(GenTest, ItoaTable)
{
    struct ROW
    {
        int value;
        int radix;
        const char* text;
    };
    const ROW rows[] = {
        {0, 10, "0"},       {-42, 10, "-42"},          {255, 16, "FF"}, {0x20F5, 16, "20F5"},
        {-1, 16, "FFFFFFFF"}, {INT_MIN, 10, "-2147483648"}, {5, 2, "101"},  {7, 1, ""},
    };
    for (const auto& r : rows) {
        // Larger than the 33 bytes the longest result needs. Radix 1 is out of range and must
        // leave an empty string.
        char buf[40];
        EXPECT_STREQ(gen_itoa(r.value, buf, r.radix), r.text);
    }
}

TEST_F(GenTest, StrncpyIsBoundedAndTerminated)
{
    char buf[8];
    // Filled with 'x' so that a missing terminator would show: after 7 characters, buf[7] has to
    // be written as well.
    std::memset(buf, 'x', sizeof(buf));
    gen_strncpy(buf, "0123456789", 7);
    EXPECT_STREQ(buf, "0123456");
    gen_strncpy(buf, nullptr, 7);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(gen_strlen(nullptr), 0u);
    EXPECT_EQ(gen_strlen("abc"), 3u);
}

TEST_F(GenTest, HashNextSizeIsNotBelowRequest)
{
    // The values include 0, both sides of the 2^40 limit where the prime search ends, and the
    // largest value, which has nothing above it.
    for (std::uint64_t n : std::initializer_list<std::uint64_t>{0ull, 1ull, 2ull, 3ull, 10ull, 100ull, 1000ull, 65536ull, 1ull << 40, (1ull << 40) + 1, UINT64_MAX}) {
        EXPECT_GE(gen_hash_next_size(n), n);
    }
    EXPECT_EQ(gen_hash_next_size(100), 101u);
    // 1001, 1003, 1005 and 1007 are divisible by 7, 17, 5 and 19, so 1009 is the first prime.
    EXPECT_EQ(gen_hash_next_size(1000), 1009u);
}

TEST_F(GenTest, TempFilesAreExclusivePrivateAndRemoved)
{
    const TEST_FOLDER folder("gen_test");
    const std::string& dir = folder.path();
    // With this override an empty folder argument leads to the test's own folder, so the checks
    // can expect exact paths.
    gen_test_set_temp_path(dir);
    EXPECT_EQ(gen_get_temp_path(), dir);

    std::string first_path;
    {
        // Only a path is adopted here, so the deletion at the end of the scope goes by path and
        // not through a held folder.
        GEN_TEMP_FILE first(gen_create_temp_file("", "RBF"));
        GEN_TEMP_FILE second(gen_create_temp_file_with_extension("", "JAM", "jam"));
        ASSERT_FALSE(first.empty());
        ASSERT_FALSE(second.empty());
        EXPECT_NE(first.path(), second.path());
        // rfind() with position 0 is a "starts with" test.
        EXPECT_EQ(first.path().rfind(dir + "/RBF", 0), 0u);
        // The extension was passed as "jam"; the dot is added when the name is built.
        EXPECT_EQ(second.path().substr(second.path().size() - 4), ".jam");
        for (const auto* f : {&first, &second}) {
            struct stat st;
            ASSERT_EQ(::stat(f->path().c_str(), &st), 0);
            // The mask keeps the permission bits and drops the file type.
            EXPECT_EQ(st.st_mode & 0777, 0600u);
            EXPECT_EQ(st.st_size, 0);
        }
        // Copied out because the path is needed after the object, and with it the file, has gone.
        first_path = first.path();
    }
    EXPECT_NE(::access(first_path.c_str(), F_OK), 0);

    // A name that would leave the folder, or a folder that is not there, gives no file.
    EXPECT_EQ(gen_create_temp_file(dir, "../x"), "");
    EXPECT_EQ(gen_create_temp_file(dir + "/missing", "x"), "");
}

TEST_F(GenTest, ModulePathIsTheCallingModuleFolder)
{
    char exe[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof(exe) - 1);
    ASSERT_GT(n, 0);
    exe[n] = '\0';
    // The expected path comes from the same link that the code reads for the main program, so both
    // have symbolic links resolved alike.
    const std::string full = exe;
    EXPECT_EQ(gen_get_module_fullpath(), full);
    EXPECT_EQ(gen_get_module_path(), full.substr(0, full.rfind('/')));

    gen_test_set_module_path("/opt/suite/bin/");
    EXPECT_EQ(gen_get_module_path(), "/opt/suite/bin");
    // Only the folder is replaced; the file name is still that of the running program.
    EXPECT_EQ(gen_get_module_fullpath(), "/opt/suite/bin" + full.substr(full.rfind('/')));
}

TEST_F(GenTest, DeviceDatabaseFolderFromSettingThenEnvironment)
{
    ::setenv("TORVANE_DEVICE_DB", " /data/devices/ ", 1);
    // The blanks around the value are trimmed first, and only then is the slash at its end
    // removed.
    EXPECT_EQ(gen_get_device_db_fullpath(), "/data/devices");
    gen_set_device_db_fullpath("/other/db/");
    // The explicit setting wins although the variable is still set.
    EXPECT_EQ(gen_get_device_db_fullpath(), "/other/db");
    // Drops the setting, so that the check further down reaches the root folder.
    gen_set_device_db_fullpath("");
    ::unsetenv("TORVANE_DEVICE_DB");
    ::setenv("TORVANE_ROOTDIR", "/opt/torvane", 1);
    EXPECT_EQ(gen_get_device_db_fullpath(), "/opt/torvane/devices");
    EXPECT_EQ(gen_get_torvane_path(), "/opt/torvane");
}

TEST_F(GenTest, PdbFileNamesStayInTheProjectFolder)
{
    gen_set_project_dir_path("/work/proj/");
    EXPECT_EQ(gen_get_project_dir_path(), "/work/proj");
    EXPECT_EQ(gen_generate_pdb_filename("top", "tiscmp.slow_1100mv_85c", ""), "/work/proj/top.tiscmp.slow_1100mv_85c");
    EXPECT_EQ(gen_generate_pdb_filename("top", "tis_db_list", ".ddb"), "/work/proj/top.tis_db_list.ddb");
    // Each bad name is tried as revision and as type, since either one could lead out of the
    // project folder.
    for (const char* bad : {"", "..", "a/b", "../../etc/passwd"}) {
        EXPECT_EQ(gen_generate_pdb_filename(bad, "t", ""), "") << bad;
        EXPECT_EQ(gen_generate_pdb_filename("r", bad, ""), "") << bad;
    }
}

TEST_F(GenTest, InjectedTimeAndTicks)
{
    gen_test_set_current_time(1700000000);
    EXPECT_EQ(gen_get_current_time_seconds(), 1700000000);
    // Holds in any time zone, because an injected time is formatted in UTC.
    EXPECT_EQ(gen_get_current_date_and_time(), "Tue Nov 14 22:13:20 2023");
    gen_test_set_hires_ticks(77);
    EXPECT_EQ(gen_get_hires_ticks(), 77u);
    gen_test_set_usec_user_and_kernel(5, 9);
    std::uint64_t u = 0;
    std::uint64_t k = 0;
    EXPECT_TRUE(gen_get_usec_user_and_kernel(&u, &k));
    EXPECT_EQ(u, 5u);
    EXPECT_EQ(k, 9u);

    // Reset in mid-test to show that the real clocks come back.
    gen_test_reset();
    EXPECT_NE(gen_get_current_time_seconds(), 1700000000);
    const std::uint64_t t1 = gen_get_hires_ticks();
    const std::uint64_t t2 = gen_get_hires_ticks();
    EXPECT_NE(t1, 77u);
    // Not a strict comparison: two readings in a row may give the same tick.
    EXPECT_GE(t2, t1);
}

TEST_F(GenTest, RandomIsSeededOrInjected)
{
    GEN_RAND a(1234);
    GEN_RAND b(1234);
    GEN_RAND c(4321);
    std::uint32_t first_a = a.get_rand();
    EXPECT_EQ(first_a, b.get_rand());
    EXPECT_NE(first_a, c.get_rand());
    EXPECT_LE(first_a, 0x7FFFFFFFu);
    a.set_seed(1234);
    // Setting the same seed again restarts the sequence from its first value.
    EXPECT_EQ(a.get_rand(), first_a);

    gen_test_set_rand_sequence({7, 8});
    EXPECT_EQ(a.get_rand(), 7u);
    // Another object gets the second value: the injected sequence is shared, and the next call
    // wraps to 7.
    EXPECT_EQ(c.get_rand(), 8u);
    EXPECT_EQ(a.get_rand(), 7u);
}

TEST_F(GenTest, LegalTextCarriesThePrefixOnEveryLine)
{
    const std::string text = gen_get_legal_text("--");
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    int lines = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        // The walk relies on the newline at the end of the text: each find() then succeeds, and
        // `start` finally reaches text.size().
        const std::size_t end = text.find('\n', start);
        EXPECT_EQ(text.compare(start, 2, "--"), 0);
        start = end + 1;
        ++lines;
    }
    EXPECT_EQ(lines, GEN_LEGAL_BANNER_ARRAY_SIZE);
}

// Uses no fixture; the reset inside the test is part of what is checked.
TEST(GenProfileBins, SectionsAreRecordedOnlyWhileRecording)
{
    GEN_PROFILE_BINS::open_with_tag("FHULM", "unseen", 1, nullptr);
    gen_test_start_profile_record();
    GEN_PROFILE_BINS::open_with_tag("FHULM", "step 29", 0x7FFFFFFF, nullptr);
    GEN_PROFILE_BINS::close("step 29");
    GEN_PROFILE_BINS::open_with_tag(nullptr, nullptr, 3, "detail");
    gen_test_reset();  // stops recording
    GEN_PROFILE_BINS::close("unseen");

    // Read after the reset, which ends the recording but keeps its events. Both "unseen" sections
    // fall outside it, so three events remain.
    const std::vector<GEN_TEST_PROFILE_EVENT> record = gen_test_get_profile_record();
    ASSERT_EQ(record.size(), 3u);
    EXPECT_TRUE(record[0].open);
    EXPECT_EQ(record[0].tag, "FHULM");
    EXPECT_EQ(record[0].label, "step 29");
    EXPECT_EQ(record[0].level, 0x7FFFFFFFu);
    EXPECT_FALSE(record[1].open);
    EXPECT_EQ(record[1].label, "step 29");
    EXPECT_TRUE(record[2].open);
    // Null tag and label are recorded as empty text.
    EXPECT_EQ(record[2].tag, "");
    EXPECT_EQ(record[2].label, "");
    EXPECT_EQ(record[2].level, 3u);
}

}  // namespace
