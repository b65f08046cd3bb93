// The override reader and the lookups.
#include "kivo2_override.h"

#include "test_folder.h"
#include "test_superuser_places.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

namespace
{
// A failed write is only recorded as a test failure, and the path is returned all the same.
// Callers that reuse a name, such as the loop over bad.ini, need the earlier text to be replaced.
std::string write(const TEST_FOLDER& folder, const std::string& name, const std::string& text)
{
    const std::string path = folder.file(name);
    EXPECT_TRUE(test_write_file(path, text));
    return path;
}

// Sections that were read are kept outside the cursor and the test: the reader takes just a path,
// and the cursor finds the section later. A test that needs a built-in section must therefore not
// share its name with one that another test reads from a file.
TEST(Kivo2Override, ReadsSectionsWithCommentsAndHidesBuiltIns)
{
    TEST_FOLDER folder("kivo2_override_");
    // The text mixes the accepted forms: a comment line, a blank line, a comment behind a header,
    // "=" with and without spaces, and a last line that ends in CR LF. The CR must not become part
    // of the value, or "empty" would not compare equal to "".
    const std::string path = write(folder, "a.ini",
                                   "# my parts\n"
                                   "\n"
                                   "[ZPDS-EF4019]\n"
                                   "sector_size = 65536\n"
                                   "sector_count=1024\n"
                                   "[ZPDS-202015]   # a comment after the header\n"
                                   "sector_count = 7 = seven\n"
                                   "sector_count = 8\n"
                                   "empty=\r\n");
    ASSERT_TRUE(read_override_file(path.c_str()));

    OVERRIDE_CURSOR cursor;
    ASSERT_TRUE(find_override_section(cursor, "ZPDS-EF4019"));
    EXPECT_STREQ(cursor.get_source(), path.c_str());
    // True starts at the section's first key and false goes on from the last one returned; null
    // marks the end. The value lookups below still work after that end, so they do not depend on
    // where the key walk stands.
    EXPECT_STREQ(next_override_key(cursor, true), "sector_size");
    EXPECT_STREQ(next_override_key(cursor, false), "sector_count");
    EXPECT_EQ(next_override_key(cursor, false), nullptr);
    EXPECT_STREQ(find_override_value(cursor, "sector_size"), "65536");
    EXPECT_STREQ(find_override_value(cursor, "sector_count"), "1024");

    // The file's section hides the built-in one; the first of a repeated key wins.
    ASSERT_TRUE(find_override_section(cursor, "ZPDS-202015"));
    // The line is split at its first "=", so the second one stays in the value.
    EXPECT_STREQ(find_override_value(cursor, "sector_count"), "7 = seven");
    // A key that the file's section lacks gives null, while a key with nothing behind "=" gives an
    // empty string. Callers can tell "not set" from "set to nothing".
    EXPECT_EQ(find_override_value(cursor, "sector_size"), nullptr);
    EXPECT_STREQ(find_override_value(cursor, "empty"), "");
}

TEST(Kivo2Override, BuiltInLookupsAreExact)
{
    OVERRIDE_CURSOR cursor;
    ASSERT_TRUE(find_override_section(cursor, "ZPDS-EF4015"));
    // A null source marks a built-in section; a section from a file returns that file's path.
    EXPECT_EQ(cursor.get_source(), nullptr);
    EXPECT_STREQ(find_override_value(cursor, "sector_size"), "65536");
    EXPECT_STREQ(find_override_value(cursor, "sector_count"), "32");
    ASSERT_TRUE(find_override_section(cursor, "FLASH-00BF-2781"));
    EXPECT_STREQ(find_override_value(cursor, "CFI[0x2C]"), "0x01");
    ASSERT_TRUE(find_override_section(cursor, "ZPDQ-21"));
    EXPECT_STREQ(find_override_value(cursor, "sector_count"), "2048");
    EXPECT_EQ(find_override_value(cursor, "sector_size"), nullptr);

    // Names are compared with case. The failed search must also clear the cursor, which still
    // stood on ZPDQ-21: otherwise the lookups below would answer from the section found before.
    EXPECT_FALSE(find_override_section(cursor, "ZPDS-ef4015"));
    EXPECT_EQ(cursor.get_section(), nullptr);
    EXPECT_EQ(find_override_value(cursor, "sector_size"), nullptr);
    EXPECT_EQ(next_override_key(cursor, true), nullptr);
}

TEST(Kivo2Override, SyntaxErrorsNameTheirLine)
{
    TEST_FOLDER folder("kivo2_override_");
    struct ROW
    {
        const char* text;
        int line;
    } rows[] = {
        {"# comment\nkey = 1\n[S]\n", 2},                 // a key before any section
        {"[S]\n  indented = 1\n", 2},                      // a line that starts with white space
        {"[S]\nno equals sign\n", 2},
        {"[S]\n1key = 2\n", 2},
        {"[S]\na = 1\n[unclosed\n", 3},
        {"[S]\na = 1\n\n\nb\n", 5},
    };
    for (const ROW& row : rows) {
        SCOPED_TRACE(row.text);
        const std::string path = write(folder, "bad.ini", row.text);
        // Syntax errors are printed to stdout, whereas a file that cannot be opened is reported on
        // stderr. That is why the two loops capture different streams.
        testing::internal::CaptureStdout();
        EXPECT_FALSE(read_override_file(path.c_str()));
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "Syntax error in override file (line " + std::to_string(row.line) + ")\n");
    }
    // A folder, or a pipe that nobody writes, is no override file either (and is not waited for).
    const std::string pipe = folder.file("pipe.ini");
    // Opening a pipe for reading normally blocks until some process opens it for writing. The
    // reader has to return without that, and the SIGALRM from alarm() ends the process if it does
    // not.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    for (const std::string& unreadable : {folder.file("missing.ini"), folder.path(), pipe}) {
        SCOPED_TRACE(unreadable);
        testing::internal::CaptureStderr();
        ::alarm(60);  // a reader that waits for a writer ends the test here
        EXPECT_FALSE(read_override_file(unreadable.c_str()));
        ::alarm(0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Unable to open override file \"" + unreadable + "\"\n");
    }
}

// A run as the superuser reads no override file through another user's link: it says why, and
// what the file holds stays unread.
TEST(Kivo2Override, TheSuperuserReadsNoOverrideThroughAnotherUsersLink)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "not the superuser: no link of another user to be refused";
    TEST_SUPERUSER_PLACES places("kivo2_override_");
    ASSERT_TRUE(places.make()) << std::strerror(errno);
    // The returned path is not needed, because the same file is reached in two ways below: through
    // places.link and directly through places.system.
    write(places.folder, "system/secret.ini", "[S]\nkey = 1\n");
    const std::string through = places.link + "/secret.ini";
    testing::internal::CaptureStderr();
    EXPECT_FALSE(read_override_file(through.c_str()));
    const std::string said = testing::internal::GetCapturedStderr();
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    // More text may follow, since the reason for the refusal comes after this line.
    EXPECT_EQ(said.rfind("Unable to open override file \"" + through + "\"\n", 0), 0u) << said;
    EXPECT_NE(said.find(places.link), said.find('\n')) << said;
    EXPECT_NE(said.find("belongs to"), std::string::npos) << said;
    // The direct path is the counter-check: the same file is readable and valid, so the refusal
    // above was due to the link and not to the contents.
    EXPECT_TRUE(read_override_file((places.system + "/secret.ini").c_str())) << "the file itself is the superuser's";
}

TEST(Kivo2Override, LongLinesAreReadWholeUpTo64KiB)
{
    TEST_FOLDER folder("kivo2_override_");
    // A 2000-character comment and value stay one line each.
    const std::string value(2000, 'v');
    const std::string path = write(folder, "long.ini",
                                   "[LONG]\n# " + std::string(2000, 'c') + "\nkey = " + value + "\nafter = 1\n");
    ASSERT_TRUE(read_override_file(path.c_str()));
    OVERRIDE_CURSOR cursor;
    ASSERT_TRUE(find_override_section(cursor, "LONG"));
    EXPECT_EQ(find_override_value(cursor, "key"), value);
    EXPECT_STREQ(find_override_value(cursor, "after"), "1");

    // The third line holds 6 + 70000 = 70006 characters, which is over the 65536 that one line may
    // have.
    const std::string huge = write(folder, "huge.ini", "[HUGE]\nk = 1\nkey = " + std::string(70000, 'x') + "\n");
    testing::internal::CaptureStdout();
    EXPECT_FALSE(read_override_file(huge.c_str()));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Syntax error in override file (line 3)\n");
    // What came before the error stays.
    ASSERT_TRUE(find_override_section(cursor, "HUGE"));
    EXPECT_STREQ(find_override_value(cursor, "k"), "1");

    // A file of 1 MiB is read whole, also when its last line has no line end; one byte more is
    // refused at the line that passes the bound.
    std::string full = "[FULL]\n";
    // Short comment lines fill the file, so that the bound on the file is met and not the one on a
    // line. The 3 is one more filler line and the 2 is room for "k=". Starting from 7 bytes,
    // 349522 fillers give 1048573 bytes.
    while (full.size() + 3 + 2 <= 1048576)
        full += "# \n";
    // With 1048573 bytes filled and 2 for "k=", one byte is left, so the value is a single "v".
    // The loop's condition keeps this length from going below zero.
    const std::string last_value(1048576 - full.size() - 2, 'v');
    full += "k=" + last_value;
    ASSERT_EQ(full.size(), 1048576u);
    const int last_line = static_cast<int>(std::count(full.begin(), full.end(), '\n')) + 1;
    ASSERT_TRUE(read_override_file(write(folder, "full.ini", full).c_str()));
    ASSERT_TRUE(find_override_section(cursor, "FULL"));
    EXPECT_EQ(find_override_value(cursor, "k"), last_value);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(read_override_file(write(folder, "over.ini", full + "v").c_str()));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Override file \"" + folder.file("over.ini") +
                                                          "\" is longer than 1048576 bytes (line " +
                                                          std::to_string(last_line) + ")\n");
}

TEST(Kivo2Override, ReadingAFileTwiceKeepsTheFirstCopyFirst)
{
    TEST_FOLDER folder("kivo2_override_");
    const std::string first = write(folder, "first.ini", "[TWICE]\nk = 1\n");
    const std::string second = write(folder, "second.ini", "[TWICE]\nk = 2\n");
    ASSERT_TRUE(read_override_file(first.c_str()));
    ASSERT_TRUE(read_override_file(second.c_str()));
    // Reading the first file again must neither replace its section nor move it behind the second
    // file's.
    ASSERT_TRUE(read_override_file(first.c_str()));
    OVERRIDE_CURSOR cursor;
    ASSERT_TRUE(find_override_section(cursor, "TWICE"));
    EXPECT_STREQ(find_override_value(cursor, "k"), "1");
    EXPECT_STREQ(cursor.get_source(), first.c_str());
    // The kit's file is optional: a folder without one counts as success, unlike a file passed to
    // read_override_file that cannot be opened.
    EXPECT_TRUE(read_kit_override_file("/nowhere/bin", "kivo2-flash-override"));
}
}  // namespace
