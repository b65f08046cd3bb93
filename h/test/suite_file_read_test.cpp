#include "suite_file_read.h"

#include "test_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
// What is not a regular file is refused at once, with an errno the caller can tell apart from a
// missing file; a regular file is handed over readable and blocking.  The same by a name relative
// to an opened folder.
TEST(SuiteFileRead, OnlyRegularFilesAreOpenedAndNothingWaits)
{
    TEST_FOLDER folder("suite_file_read_");
    const std::string file = folder.file("plain.txt");
    ASSERT_TRUE(test_write_file(file, "abc"));
    const std::string fifo = folder.file("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string link = folder.file("link");
    std::filesystem::create_symlink(file, link);
    struct ROW
    {
        const char* what;
        std::string path;
        int extra_flags;
        int error;  // 0: opened
        bool in_folder = false;  // `path` is a name in the opened folder
    } rows[] = {
        {"regular file", file, 0, 0},
        {"link to a regular file", link, 0, 0},
        {"link, not followed", link, O_NOFOLLOW, ELOOP},
        {"missing", folder.file("missing"), 0, ENOENT},
        {"folder", folder.path(), 0, EISDIR},
        {"FIFO nobody writes", fifo, 0, EINVAL},
        {"character device", "/dev/null", 0, EINVAL},
        {"regular file in an opened folder", "plain.txt", 0, 0, true},
        {"link in an opened folder, not followed", "link", O_NOFOLLOW, ELOOP, true},
        {"FIFO nobody writes in an opened folder", "fifo", 0, EINVAL, true},
        {"the opened folder itself", ".", 0, EISDIR, true},
    };
    const int opened = ::open(folder.path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(opened, 0);
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.what);
        struct stat info{};
        ::alarm(10);  // an open that waits for a writer ends the test here
        errno = 0;
        const int fd = row.in_folder ? suite_file_openat_read(opened, row.path.c_str(), &info, row.extra_flags)
                                     : suite_file_open_read(row.path.c_str(), &info, row.extra_flags);
        ::alarm(0);
        if (row.error != 0)
        {
            EXPECT_EQ(fd, -1);
            EXPECT_EQ(errno, row.error);
            continue;
        }
        ASSERT_GE(fd, 0);
        EXPECT_EQ(info.st_size, 3);
        EXPECT_EQ(::fcntl(fd, F_GETFL) & (O_NONBLOCK | O_ACCMODE), O_RDONLY);
        EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
        char text[4] = {};
        EXPECT_EQ(::read(fd, text, sizeof text), 3);
        EXPECT_STREQ(text, "abc");
        ::close(fd);
    }
    ::close(opened);

    // The stdio form: the same refusals, and a stream that reads the file.
    ::alarm(10);
    errno = 0;
    EXPECT_EQ(suite_file_fopen_read(fifo.c_str()), nullptr);
    ::alarm(0);
    EXPECT_EQ(errno, EINVAL);
    errno = 0;
    EXPECT_EQ(suite_file_fopen_read(nullptr), nullptr);
    EXPECT_EQ(errno, EINVAL);
    std::FILE* stream = suite_file_fopen_read(file.c_str());
    ASSERT_NE(stream, nullptr);
    char text[4] = {};
    EXPECT_EQ(std::fread(text, 1, sizeof text, stream), 3u);
    EXPECT_STREQ(text, "abc");
    EXPECT_EQ(std::fclose(stream), 0);
}

// The stream form reads, seeks and tells as a file stream does, and refuses what the open does.
TEST(SuiteFileRead, StreamReadsSeeksAndRefuses)
{
    TEST_FOLDER folder("suite_file_read_");
    const std::string file = folder.file("lines.txt");
    std::string text;
    for (int i = 0; i < 5000; ++i)
        text += "line " + std::to_string(i) + "\n";  // several buffers long
    ASSERT_TRUE(test_write_file(file, text));
    SUITE_FILE_ISTREAM in(file);
    ASSERT_TRUE(in.is_open());
    std::string line;
    int n = 0;
    while (std::getline(in, line))
        EXPECT_EQ(line, "line " + std::to_string(n++));
    EXPECT_EQ(n, 5000);
    in.clear();
    in.seekg(0, std::ios::end);
    EXPECT_EQ(static_cast<std::size_t>(in.tellg()), text.size());
    in.seekg(8);  // inside "line 1"
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_EQ(line, "ine 1");
    EXPECT_EQ(static_cast<std::size_t>(in.tellg()), 14u);
    in.seekg(-2, std::ios::cur);
    EXPECT_EQ(in.get(), '1');

    const std::string fifo = folder.file("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const auto& [path, error] : {std::pair<std::string, int>{fifo, EINVAL}, {folder.file("missing"), ENOENT}})
    {
        SCOPED_TRACE(path);
        ::alarm(10);
        SUITE_FILE_ISTREAM refused(path);
        ::alarm(0);
        EXPECT_FALSE(refused.is_open());
        EXPECT_FALSE(refused.good());
        EXPECT_EQ(refused.error(), error);
        EXPECT_EQ(refused.get(), std::char_traits<char>::eof());
    }
}
}  // namespace
