// Sparse images and their S-record files, with the srecord tools as an independent check.
#include "memarea.h"

#include "msg_test.h"
#include "test_folder.h"
#include "test_outside_tool_skip.h"
#include "test_superuser_places.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Tests MEMAREA, an image made of separate runs of bytes at 32-bit addresses, both in memory and
// through S-record files. This helper copies an image into plain pairs of address and bytes, so
// that whole images can be compared with one check. The file tests write text or an image into a
// fresh folder, read it back, and look at three things together: the return code, the messages
// caught by the capture, and the image left behind. Reading gives 0 for success, 2 for a file that
// could not be opened or held in memory, and 3 for malformed content.
std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>> runs(const MEMAREA& image)
{
    std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>> out;
    for (const MEMAREA::RUN& run : image)
        out.push_back({run.get_address(), std::vector<std::uint8_t>(run.get_data(), run.get_data() + run.get_length())});
    return out;
}

TEST(Memarea, InsertJoinsAndReplacesAndExtractClipsToTheRange)
{
    MEMAREA image;
    const std::uint8_t a[4] = {1, 2, 3, 4}, b[4] = {5, 6, 7, 8}, c[3] = {9, 9, 9};
    EXPECT_TRUE(image.insert_data(0x100, a, 4));
    EXPECT_TRUE(image.insert_data(0x108, b, 4));
    EXPECT_TRUE(image.insert_data(0x104, c, 3));  // fills most of the gap
    EXPECT_TRUE(image.insert_data(0x0FE, c, 3));  // overlaps the start
    // Four bytes from 0xFFFFFFFE would pass 2^32, so the insert is refused. From 0xFFFFFFFC they
    // end exactly there and are taken.
    EXPECT_FALSE(image.insert_data(0xFFFFFFFE, a, 4));
    EXPECT_TRUE(image.insert_data(0xFFFFFFFC, a, 4));
    const auto got = runs(image);
    // Three of the inserts form one run from 0xFE to 0x106, in which the 1 at 0x100 was replaced
    // by 9. Address 0x107 stays empty, so the bytes at 0x108 remain a run of their own.
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], (std::pair<std::uint32_t, std::vector<std::uint8_t>>{0xFE, {9, 9, 9, 2, 3, 4, 9, 9, 9}}));
    EXPECT_EQ(got[1].first, 0x108u);
    EXPECT_EQ(got[2].first, 0xFFFFFFFCu);

    std::uint32_t address = 0, length = 0;
    const std::uint8_t* data = nullptr;
    // The answer is clipped to one run: 0x102 to 0x106 are five bytes, starting with the 3. The
    // run at 0x108 is not part of it, although the range covers it.
    ASSERT_TRUE(image.extract_data(0x102, 0x100, address, length, data));
    EXPECT_EQ(address, 0x102u);
    EXPECT_EQ(length, 5u);
    EXPECT_EQ(data[0], 3);
    EXPECT_FALSE(image.extract_data(0x107, 1, address, length, data)) << "the gap";
    // The range starts before the run and reaches past 2^32, yet the answer is just the four bytes
    // that exist.
    ASSERT_TRUE(image.extract_data(0xFFFFFFF0u, 0x100, address, length, data));
    EXPECT_EQ(length, 4u);
}

class MemareaFiles : public ::testing::Test
{
protected:
    TEST_FOLDER folder{"runcorrel_memarea_"};
    MSG_TEST_CAPTURE capture;

    std::string put(const std::string& name, const std::string& text)
    {
        const std::string path = folder.file(name);
        EXPECT_TRUE(test_write_file(path, text));
        return path;
    }
};

TEST_F(MemareaFiles, WrittenImagesReadBackExactly)
{
    MEMAREA image;
    // With 32 bytes to a record this makes 65537 records, more than a 16-bit count can hold.
    // Placed at 0x00FF0000, the data also crosses 0x01000000, where addresses no longer fit into
    // 24 bits.
    std::vector<std::uint8_t> big(65536 * 32 + 32);
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<std::uint8_t>(i * 7);
    image.insert_data(0x10, big.data(), 5);
    image.insert_data(0x00FF0000, big.data(), static_cast<std::uint32_t>(big.size()));
    image.insert_data(0xFFFFFFF0u, big.data(), 16);
    const std::string path = folder.file("image.srec");
    ASSERT_EQ(image.write_file(path.c_str()), 0);
    const std::string text = test_read_file(path);
    // The count 03 covers two address bytes and the checksum, so the header record carries no
    // text.
    EXPECT_EQ(text.substr(0, 4), "S003");
    EXPECT_NE(text.find("\nS6"), std::string::npos) << "over 65535 records are counted with S6";
    EXPECT_NE(text.find("\nS7"), std::string::npos);
    // The image is the only file left in the folder, so writing it leaves no helper file behind.
    EXPECT_EQ(folder.names(), std::vector<std::string>{"image.srec"});
    MEMAREA back;
    ASSERT_EQ(back.read_file(path.c_str()), 0);
    EXPECT_EQ(runs(back), runs(image));
    EXPECT_TRUE(capture.messages().empty());
}

TEST_F(MemareaFiles, AFailedWriteIsReportedAndLeavesNothing)
{
    MEMAREA image;
    const std::uint8_t a[2] = {1, 2};
    image.insert_data(0, a, 2);
    const std::string path = folder.file("missing/image.srec");
    EXPECT_NE(image.write_file(path.c_str()), 0);
    ASSERT_EQ(capture.messages().size(), 1u);
    EXPECT_NE(capture.messages()[0].text.find(path), std::string::npos);
    EXPECT_TRUE(folder.names().empty());
}

// A file larger than the memory left is a failed read with its file named, not an exception that
// ends the caller.
TEST_F(MemareaFiles, RunningOutOfMemoryWhileReadingIsAFailedRead)
{
    MEMAREA image;
    const std::vector<std::uint8_t> data(8 << 20, 0x5A);
    image.insert_data(0, data.data(), static_cast<std::uint32_t>(data.size()));
    const std::string path = folder.file("large.srec");
    ASSERT_EQ(image.write_file(path.c_str()), 0);
    // The memory limit would stay with the process, so the read runs in a child. The child must
    // leave through _exit, or it would go on as a second copy of the test program. Its exit code
    // tells the outcome: 10 for no limit set, 30 for an exception, 20 plus the result for a wrong
    // answer.
    const pid_t child = ::fork();
    if (child == 0) {
        // Room for a little more than the process holds now, far less than the file's data.
        std::ifstream status("/proc/self/status");
        std::string line;
        unsigned long long size_kb = 0;
        while (std::getline(status, line))
            if (line.compare(0, 7, "VmSize:") == 0)
                size_kb = std::stoull(line.substr(7));
        // VmSize is in kilobytes, so this leaves 4 MB to grow, half of the 8 MB of data in the
        // file.
        const rlimit limit{(size_kb + 4096) * 1024, (size_kb + 4096) * 1024};
        if (size_kb == 0 || ::setrlimit(RLIMIT_AS, &limit) != 0)
            ::_exit(10);
        MEMAREA read;
        int result = 0;
        try {
            result = read.read_file(path.c_str());
        } catch (...) {
            ::_exit(30);  // escaped to the caller
        }
        // The messages are checked here because the child posts them to its own copy of the
        // capture, which the parent cannot see.
        const bool named = capture.messages().size() == 1 &&
                           capture.messages()[0].text.find(path + ": there is not enough memory") != std::string::npos;
        ::_exit(result == 2 && named && read.begin() == read.end() ? 0 : 20 + result);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 10) << "the child's memory could not be limited";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << (WIFSIGNALED(status) ? "ended by signal " + std::to_string(WTERMSIG(status))
                                : "exit " + std::to_string(WEXITSTATUS(status)));
}

TEST_F(MemareaFiles, MalformedFilesAreRefusedWithTheirLine)
{
    struct ROW
    {
        const char* name;
        std::string text;
        int result;
        const char* message;  // part of the posted line: the error, or with 0 the warning
    };
    // 65537 data records of one byte each, the same byte at one address.
    std::string counted;
    // 65537 & 0xFFFF is 1, which is why the matching count record below carries 0001.
    for (int i = 0; i < 65537; ++i)
        counted += "S10400005AA1\n";
    const std::string good = "S00600004844521B\nS1130000000102030405060708090A0B0C0D0E0F74\n";
    // A record's count covers address, data and checksum, and the checksum is the complement of
    // the sum of all bytes before it. In S107000000010203F2 the 07 is 2 + 4 + 1, and 07 + 01 + 02
    // + 03 = 0x0D gives 0xFF - 0x0D = 0xF2.
    const ROW rows[] = {
        {"good, no end record", good, 0, nullptr},
        {"lower-case digits and CRLF", "S107000000010203f2\r\nS9030000FC\r\n", 0, nullptr},
        {"blank lines", "\n\nS107000000010203F2\n\n", 0, nullptr},
        {"what follows an end record is read too", "S107000000010203F2\nS9030000FC\nS1ZZ\n", 3, "Line 3 "},
        {"count record", "S107000000010203F2\nS5030001FB\n", 0, nullptr},
        {"a count counts data records without data too", "S107000000010203F2\nS1030004F8\nS5030002FA\n", 0, nullptr},
        {"a count keeps the low 16 bits of the number of records", counted + "S5030001FB\n", 0, nullptr},
        {"a line that does not start with S (a lower-case s1 neither) is skipped, said once",
         "S107000000010203F2\ns107000400010203EE\nxx\n", 0, "Line 2 "},
        {"the same data at an address again", "S107000000010203F2\nS104000202F7\n", 0, nullptr},
        {"wrong count record", "S107000000010203F2\nS5030002FA\n", 3, "Line 2 "},
        {"bad checksum", good + "S107000000010203F3\n", 3, "Line 3 "},
        {"bad hex digit", "S1070000000102G3F2\n", 3, "hexadecimal"},
        {"odd digits", "S1070000000102030\n", 3, "Line 1 "},
        {"count too large", "S1FF0000000102F2\n", 3, "byte count"},
        {"count too small", "S101FE\n", 3, "too short"},
        {"nothing but lines that do not start with S", "X107000000010203F2\n", 3, "no record"},
        {"S4", "S4030000FC\n", 3, "S4"},
        {"past 2^32", "S30AFFFFFFFE0102030400F0\n", 3, "0xFFFFFFFF"},
        {"repeated address", "S107000000010203F2\nS104000205F4\n", 3, "repeats"},
        {"endless line", "S1" + std::string(1 << 20, 'F') + "\n", 3, "longer"},
        {"endless line without a line end", std::string(1 << 20, 'S'), 3, "longer"},
    };
    for (const ROW& row : rows) {
        SCOPED_TRACE(row.name);
        // The capture lives through all rows, so what earlier rows posted is dropped first.
        msg_test_clear_messages();
        const std::string path = put("in.srec", row.text);
        MEMAREA image;
        const std::uint8_t kept[1] = {0x5A};
        // One byte at an address that no row writes. Had a refused file left data behind
        // elsewhere, the image would show a second run.
        image.insert_data(0x40000, kept, 1);
        EXPECT_EQ(image.read_file(path.c_str()), row.result);
        auto messages = capture.messages();
        if (row.message == nullptr) {
            EXPECT_TRUE(messages.empty());
            continue;
        }
        // The one error, or with 0 the one warning (a refused file may have been warned about first).
        const auto kind = row.result == 0 ? MSG_TEST_WARNING : MSG_TEST_ERROR;
        messages.erase(std::remove_if(messages.begin(), messages.end(), [kind](const auto& m) { return m.kind != kind; }),
                       messages.end());
        EXPECT_EQ(messages.size(), 1u);
        // Going on to the next row, where an assertion would end the test, keeps one bad row from
        // hiding the others.
        if (messages.size() != 1)
            continue;
        EXPECT_NE(messages[0].text.find(path), std::string::npos) << messages[0].text;
        EXPECT_NE(messages[0].text.find(row.message), std::string::npos) << messages[0].text;
        if (row.result != 0) {
            EXPECT_EQ(runs(image).size(), 1u) << "the image is as it was";
        }
    }
    MEMAREA image;
    EXPECT_EQ(image.read_file(folder.file("none.srec").c_str()), 2);
    EXPECT_NE(capture.messages().back().text.find("none.srec"), std::string::npos);
    // A pipe is no file of records, written or not: refused at once rather than waited for.
    const std::string pipe = folder.file("pipe.srec");
    // Opening a pipe for reading normally blocks until a writer comes. The alarm signal ends the
    // process by default, so such a wait cannot stall the run, and alarm(0) cancels it afterwards.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    ::alarm(60);  // a reader that waits for a writer ends the test here
    EXPECT_EQ(image.read_file(pipe.c_str()), 2);
    ::alarm(0);
    EXPECT_NE(capture.messages().back().text.find(pipe + ": it is not a regular file"), std::string::npos)
        << capture.messages().back().text;
}

// A run as the superuser reads no image through another user's link (nor in another user's
// folder): the read fails saying why, and nothing of the file is read or told.
TEST_F(MemareaFiles, TheSuperuserReadsNoImageThroughAnotherUsersPlaces)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "not the superuser: no place of another user to be refused";
    TEST_SUPERUSER_PLACES places("memarea_places_");
    ASSERT_TRUE(places.make()) << std::strerror(errno);
    // Reading the first line would draw a message that names the line; the last check in the loop
    // makes sure that there is none.
    ASSERT_TRUE(test_write_file(places.system + "/secret.srec", "not a record\nS1050000AA55FB\n"));
    ASSERT_TRUE(test_write_file(places.user + "/theirs.srec", "S1050000AA55FB\n"));
    struct ROW
    {
        std::string path;
        std::string place;  // named in the refusal
    } rows[] = {
        {places.link + "/secret.srec", places.link},
        {places.user + "/theirs.srec", places.user},
    };
    for (const ROW& row : rows) {
        SCOPED_TRACE(row.path);
        MSG_TEST_CAPTURE capture;
        MEMAREA image;
        EXPECT_EQ(image.read_file(row.path.c_str()), 2);
        EXPECT_TRUE(runs(image).empty());
        const std::vector<MSG_TEST_RECORD> messages = capture.messages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(messages[0].text.find("Can't open S-record file " + row.path + ": "), std::string::npos)
            << messages[0].text;
        EXPECT_NE(messages[0].text.find(row.place + " belongs to"), std::string::npos) << messages[0].text;
        EXPECT_EQ(messages[0].text.find("Line"), std::string::npos) << messages[0].text;
    }
}

TEST_F(MemareaFiles, ALaterFileMayNotRepeatAnAddressOfAnEarlierOne)
{
    MEMAREA image;
    ASSERT_EQ(image.read_file(put("a.srec", "S107000000010203F2\n").c_str()), 0);
    ASSERT_EQ(image.read_file(put("b.srec", "S104000409EE\nS104000209F0\n").c_str()), 3);
    ASSERT_EQ(capture.messages().size(), 1u);
    EXPECT_NE(capture.messages()[0].text.find("Line 2 of S-record file " + folder.file("b.srec")), std::string::npos)
        << capture.messages()[0].text;
    ASSERT_EQ(image.read_file(put("c.srec", "S104000409EE\n").c_str()), 0) << "next to it is no repeat";
    EXPECT_EQ(runs(image), (decltype(runs(image)){{0, {0, 1, 2, 3, 9}}}));
}

// Runs srec_cat with these arguments; false when it is missing or fails.
bool srec_cat(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    std::string program = outside_tool_path(OUTSIDE_TOOL::SREC_CAT);
    argv.push_back(program.data());
    // execv takes pointers to writable text, so the arguments are copied. program and copy own
    // what argv points to and have to live until the child has started.
    std::vector<std::string> copy = args;
    for (std::string& a : copy)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    int status = 0;
    // pid > 0 is tested first, because waitpid with -1 would wait for any child. A program that
    // could not be started exits with 127 and counts as failed.
    return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(MemareaFiles, SrecCatAgreesWithTheReaderAndTheWriter)
{
    if (!outside_tool_installed(OUTSIDE_TOOL::SREC_CAT, "the files are not converted by an outside tool"))
        return;
    // Written here, converted there: exactly the image's bytes from its lowest address.
    std::vector<std::uint8_t> bytes(5000);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 13 + 1);
    MEMAREA image;
    image.insert_data(0x2000, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    const std::string ours = folder.file("ours.srec");
    ASSERT_EQ(image.write_file(ours.c_str()), 0);
    const std::string binary = folder.file("ours.bin");
    // The data is moved down to address 0, where a binary file starts; otherwise 0x2000 filler
    // bytes would come before the image.
    ASSERT_TRUE(srec_cat({ours, "-offset", "-0x2000", "-o", binary, "-binary"}));
    EXPECT_EQ(test_read_file<std::vector<std::uint8_t>>(binary), bytes);

    // Written there (its default format, with a gap), read here exactly.
    const std::string raw = folder.file("raw.bin");
    // The length is given explicitly because the bytes include zeros, which would end a plain C
    // string early.
    ASSERT_TRUE(test_write_file(raw, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
    const std::string theirs = folder.file("theirs.srec");
    ASSERT_TRUE(srec_cat({raw, "-binary", "-offset", "0x10000", "-exclude", "0x10100", "0x10200", "-o", theirs}));
    MEMAREA back;
    ASSERT_EQ(back.read_file(theirs.c_str()), 0);
    const auto got = runs(back);
    // The excluded range ends just before 0x10200: 0x100 bytes stay below the gap, and 5000 -
    // 0x200 = 4488 follow from 0x10200 on.
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].first, 0x10000u);
    EXPECT_EQ(got[0].second, std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 0x100));
    EXPECT_EQ(got[1].first, 0x10200u);
    EXPECT_EQ(got[1].second, std::vector<std::uint8_t>(bytes.begin() + 0x200, bytes.end()));
}

}  // namespace
