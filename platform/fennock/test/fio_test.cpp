/*
 * Checks path splitting and rewriting, the extension table, file system operations and binary
 * record files against expected results written out in the code. Table tests loop over rows and
 * name the row in the failure message. Tests on FioDirTest work on real files in a private folder.
 * write_records and check_records are a pair: one writes a fixed sequence of values and the other
 * reads it back in the same order, so plain files, gzip files and streams of the caller are held
 * to the same data. Two tests lower a limit of the process to force a condition that ordinary
 * files would not give.
 */
#include "fio.h"
#include "qtl.h"
#include "test_folder.h"
#include "test_superuser_places.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A private folder, removed with everything in it at the end.
class FioDirTest : public ::testing::Test
{
protected:
    // Only forms the name and creates nothing, so it also serves for files that must be missing.
    std::string path(const std::string& name) const { return m_folder.file(name); }

    TEST_FOLDER m_folder{"fio_test"};
};

TEST(FioPath, PartsTable)
{
    struct ROW
    {
        const char* in;
        const char* full;
        const char* dir;
        const char* file;
        const char* base;
        const char* ext;
        // Counts the components with the file name included: /a/noext has 2.
        int levels;
    };
    // The extension follows the last dot, so top.sof.gz splits into top.sof and gz, but a leading
    // dot belongs to the name and .profile has no extension. A trailing slash is dropped, which
    // makes b the file name of /a/b/. Going up from the root stays at the root, so /../../x.jam
    // becomes /x.jam. The empty path stays empty and is not taken for the current folder.
    const ROW rows[] = {
        {"/a/b/top.sof", "/a/b/top.sof", "/a/b/", "top.sof", "top", "sof", 3},
        {"/a//b/./c/../top.POF", "/a/b/top.POF", "/a/b/", "top.POF", "top", "POF", 3},
        {"/a/top.sof.gz", "/a/top.sof.gz", "/a/", "top.sof.gz", "top.sof", "gz", 2},
        {"/a/.profile", "/a/.profile", "/a/", ".profile", ".profile", "", 2},
        {"/a/noext", "/a/noext", "/a/", "noext", "noext", "", 2},
        {"/a/b/", "/a/b", "/a/", "b", "b", "", 2},
        {"/../../x.jam", "/x.jam", "/", "x.jam", "x", "jam", 1},
        {"", "", "", "", "", "", 0},
    };
    for (const auto& r : rows) {
        const FIO_PATH p(r.in);
        EXPECT_EQ(p.fullpath(), r.full) << r.in;
        EXPECT_EQ(p.full_directory(), r.dir) << r.in;
        EXPECT_EQ(p.filename(), r.file) << r.in;
        EXPECT_EQ(p.base(), r.base) << r.in;
        EXPECT_EQ(p.extension(), r.ext) << r.in;
        EXPECT_EQ(p.levels(), r.levels) << r.in;
    }
}

TEST(FioPath, RelativePathsAreTakenAgainstTheCurrentFolder)
{
    char cwd[PATH_MAX];
    ASSERT_NE(::getcwd(cwd, sizeof(cwd)), nullptr);
    const FIO_PATH p("out/top.pof");
    EXPECT_EQ(p.fullpath(), std::string(cwd) + "/out/top.pof");
}

TEST(FioPath, ReplacingPartsTable)
{
    struct ROW
    {
        const char* op;
        const char* arg;
        const char* result;
    };
    // An extension may come with or without its dot, and an empty one removes the old. One that
    // contains a slash, ../x, leaves the path as it was. A file name may climb: ../up.sof is
    // joined to /d/ and normalised to /up.sof.
    const ROW rows[] = {
        {"ext", "rbf", "/d/top.rbf"},    {"ext", ".rbf", "/d/top.rbf"},     {"ext", "", "/d/top"},
        {"ext", "../x", "/d/top.pof"},   {"file", "other.sof", "/d/other.sof"}, {"file", "../up.sof", "/up.sof"},
        {"base", "design", "/d/design.pof"}, {"dir", "/e/f/", "/e/f/top.pof"},
    };
    for (const auto& r : rows) {
        // A fresh path for each row, so no case builds on the result of another.
        FIO_PATH p("/d/top.pof");
        const std::string op = r.op;
        if (op == "ext") {
            // The explicit string selects the text form of set_extension; further down the same
            // name takes a numbered kind.
            p.set_extension(std::string(r.arg));
        } else if (op == "file") {
            p.set_filename(r.arg);
        } else if (op == "base") {
            p.set_base(r.arg);
        } else {
            p.set_directory(r.arg);
        }
        EXPECT_EQ(p.fullpath(), r.result) << r.op << " " << r.arg;
    }
    // Only the last extension is replaced. Setting ppb again changes nothing, and rpd then gives
    // design.pof.rpd with the inner pof kept.
    FIO_PATH p("/d/design.pof.ppb");
    p.set_extension(FIO_PPB_EXT);
    EXPECT_EQ(p.fullpath(), "/d/design.pof.ppb");
    p.set_extension(FIO_RPD_EXT);
    EXPECT_EQ(p.fullpath(), "/d/design.pof.rpd");
    // An empty path has no name to extend, so it must stay empty and not become .pof.
    FIO_PATH empty;
    empty.set_extension(std::string("pof"));
    EXPECT_TRUE(empty.empty());

    // A companion name: beside the file, derived from its whole name, never the file itself.
    FIO_PATH report("/d/top.rbf");
    report.extension("md5", "sign");
    EXPECT_EQ(report.fullpath(), "/d/top.rbf.md5.sign");
    // One unusable part refuses the whole call: .md5 is not appended either.
    FIO_PATH bad("/d/top.rbf");
    bad.extension("md5", "../x");
    EXPECT_EQ(bad.fullpath(), "/d/top.rbf");
    empty.extension("md5", "sign");
    EXPECT_TRUE(empty.empty());
}

TEST(FioPath, LevelsAndContainment)
{
    // Components are numbered from 0 at the root, here x to out.pof as 0 to 4, so levels() - 4 = 1
    // finds torvane_regtest counted from the end. An index outside that range gives an empty text.
    const FIO_PATH p("/x/torvane_regtest/plov6k/case1/out.pof");
    ASSERT_EQ(p.levels(), 5);
    EXPECT_EQ(p[0], "x");
    EXPECT_EQ(p[p.levels() - 4], "torvane_regtest");
    EXPECT_EQ(p[p.levels() - 3], "plov6k");
    EXPECT_EQ(p[4], "out.pof");
    EXPECT_EQ(p[5], "");
    EXPECT_EQ(p[-1], "");
    EXPECT_TRUE(p.is_inside(FIO_PATH("/x/torvane_regtest")));
    // Whole components are compared. A plain prefix test would wrongly put /x/torvane_regtest
    // inside /x/torvane.
    EXPECT_FALSE(p.is_inside(FIO_PATH("/x/torvane")));
    // The two .. steps cancel a and x, which leaves /etc/passwd, so the leading /x does not count.
    EXPECT_FALSE(FIO_PATH("/x/a/../../etc/passwd").is_inside(FIO_PATH("/x")));
}

TEST(FioExtension, TableOfNumberedKinds)
{
    // Literal numbers pin the mapping, so a kind that gets another number fails here. 39 and 47
    // share .mif, and numbers without an extension, such as 0 and 1000, give an empty text.
    const std::pair<int, const char*> rows[] = {
        {83, ".sof"},  {84, ".pof"}, {85, ".jam"},  {86, ".jbc"},   {87, ".svf"},  {88, ".hexout"}, {90, ".rbf"},
        {91, ".msf"},  {92, ".pmsf"}, {93, ".psm"}, {94, ".ppb"},   {95, ".tlk"},    {100, ".ttf"},
        {103, ".rpd"}, {105, ".jic"}, {106, ".jcf"}, {82, ".cdf"},  {107, ".fcf"},   {110, ".ekp"},
        {111, ".hiof"}, {140, ".dat"}, {39, ".mif"}, {40, ".hex"},  {47, ".mif"},    {0, ""},
        {1000, ""},
    };
    for (const auto& [type, text] : rows) {
        EXPECT_EQ(FIO_EXTENSION_TYPE_INFO::get_extension_string(type), text) << type;
    }
    EXPECT_EQ(FIO_EXTENSION_TYPE_INFO::get_extension_string(FIO_HIOF_EXT), ".hiof");
    EXPECT_EQ(fio_get_default_extension_string(40), ".hex");
    // The way back ignores case and does not need the dot, but it compares the whole extension:
    // pofx is not pof. Since .mif belongs to two numbers, the answer has to be settled as
    // FIO_MIF_EXT.
    EXPECT_EQ(FIO_EXTENSION_TYPE_INFO::get_extension_type(".PMSF"), FIO_PMSF_EXT);
    EXPECT_EQ(FIO_EXTENSION_TYPE_INFO::get_extension_type("msf"), FIO_MSF_EXT);
    EXPECT_EQ(FIO_EXTENSION_TYPE_INFO::get_extension_type("mif"), FIO_MIF_EXT);
    EXPECT_EQ(FIO_EXTENSION_TYPE_INFO::get_extension_type("pofx"), FIO_NO_EXT);
    EXPECT_EQ(FIO_EXTENSION_TYPE_INFO::get_extension_type(""), FIO_NO_EXT);
    EXPECT_EQ(fio_get_extension_type("/d/a.PmSf"), FIO_PMSF_EXT);
    EXPECT_EQ(fio_get_extension_type(FIO_PATH("/d/a.sof")), FIO_SOF_EXT);
    EXPECT_EQ(fio_get_extension_type(std::string("/d/a")), FIO_NO_EXT);
}

// One long sequence in which later steps rely on the files that earlier ones left behind; the
// listing near the end depends on all of them.
TEST_F(FioDirTest, FileSystemOperations)
{
    const std::string a = path("a.bin");
    EXPECT_FALSE(FIO_FILE_SYSTEM::exists(a));
    FIO_STAT st;
    EXPECT_FALSE(FIO_FILE_SYSTEM::status(a, &st));
    ASSERT_TRUE(test_write_file(a, "12345"));
    ASSERT_TRUE(FIO_FILE_SYSTEM::exists(a.c_str()));
    ASSERT_TRUE(FIO_FILE_SYSTEM::status(a.c_str(), &st));
    EXPECT_EQ(st.size, 5u);
    EXPECT_TRUE(st.is_regular);
    EXPECT_GT(st.mtime, 1600000000);

    const std::string b = path("b.bin");
    EXPECT_TRUE(FIO_FILE_SYSTEM::copy(a, b));
    EXPECT_EQ(test_read_file(b), "12345");
    ASSERT_TRUE(test_write_file(a, "67"));
    // With overwriting off an existing target is a failure and keeps 12345, although the source
    // holds 67 by now.
    EXPECT_FALSE(FIO_FILE_SYSTEM::copy(a, b, false));
    EXPECT_EQ(test_read_file(b), "12345");
    EXPECT_TRUE(FIO_FILE_SYSTEM::copy(a, b, true));
    EXPECT_EQ(test_read_file(b), "67");
    // A missing source, or a FIFO nobody writes (refused at once), copies nothing.
    const std::string fifo = path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& source : {path("missing"), fifo})
    {
        SCOPED_TRACE(source);
        ::alarm(10);  // a reader that waits for a writer ends the test here
        EXPECT_FALSE(FIO_FILE_SYSTEM::copy(source, b, true));
        ::alarm(0);
        // Overwriting was allowed, so the unchanged 67 shows that the source is checked before the
        // target is touched.
        EXPECT_EQ(test_read_file(b), "67");
    }
    // The FIFO has to go before the listing below, which expects only a.bin and sub.
    ASSERT_EQ(::unlink(fifo.c_str()), 0);

    const std::string c = path("sub/deeper");
    // The parent sub does not exist yet, so this also shows that missing parents are made by
    // default.
    EXPECT_TRUE(FIO_FILE_SYSTEM::make_directory(c));
    EXPECT_TRUE(FIO_FILE_SYSTEM::is_directory(c));
    EXPECT_TRUE(FIO_FILE_SYSTEM::rename(b, c + "/b.fbin"));
    EXPECT_FALSE(FIO_FILE_SYSTEM::exists(b));
    EXPECT_EQ(test_read_file(c + "/b.fbin"), "67");
    // Across file systems the file the walk found is copied and then removed; a link there is
    // not taken for its target, and stays.
    char other[] = "/dev/shm/fio_XXXXXX";
    // st_dev tells file systems apart. Where /dev/shm cannot be used, or is on the same file
    // system as the test folder, a rename would not need to copy, so the block is skipped.
    struct stat here = {}, there = {};
    if (::mkdtemp(other) != nullptr && ::stat(other, &there) == 0 && ::stat(c.c_str(), &here) == 0 &&
        here.st_dev != there.st_dev)
    {
        const std::string moved = std::string(other) + "/m.bin";
        ASSERT_TRUE(test_write_file(moved, "89"));
        EXPECT_TRUE(FIO_FILE_SYSTEM::rename(moved, c + "/m.bin"));
        EXPECT_EQ(test_read_file(c + "/m.bin"), "89");
        EXPECT_FALSE(FIO_FILE_SYSTEM::exists(moved));
        // The link leads to a readable regular file, so following it would succeed; the refusal
        // has to come from looking at the link itself.
        const std::string link = std::string(other) + "/link";
        ASSERT_EQ(::symlink((c + "/m.bin").c_str(), link.c_str()), 0);
        EXPECT_FALSE(FIO_FILE_SYSTEM::rename(link, path("from_link")));
        EXPECT_FALSE(FIO_FILE_SYSTEM::exists(path("from_link")));
        ::unlink(link.c_str());
        EXPECT_TRUE(FIO_FILE_SYSTEM::remove(c + "/m.bin"));
    }
    ::rmdir(other);

    std::vector<std::string> names;
    ASSERT_TRUE(FIO_FILE_SYSTEM::list_directory(m_folder.path(), names));
    // b.bin was moved into sub, and the listing does not descend into folders.
    EXPECT_EQ(names, (std::vector<std::string>{"a.bin", "sub"}));
    EXPECT_FALSE(FIO_FILE_SYSTEM::list_directory(path("nothing"), names));

    EXPECT_TRUE(FIO_FILE_SYSTEM::remove(a));
    // remove takes a missing file as a failure, remove_if_exists as work already done.
    EXPECT_FALSE(FIO_FILE_SYSTEM::remove(a));
    EXPECT_TRUE(FIO_FILE_SYSTEM::remove_if_exists(a));
    EXPECT_FALSE(FIO_FILE_SYSTEM::exists(""));
    EXPECT_FALSE(FIO_FILE_SYSTEM::exists(static_cast<const char*>(nullptr)));
}

// Writes the values that check_records expects; order and widths must change in both, and in
// k_record_bytes, together.
void write_records(FIO_BIN_OFILE& out)
{
    // The casts choose how many bytes go out: 1, 2, 4, 2 and 4, which makes 13.
    out << std::uint8_t(0xA5) << std::uint16_t(0x1234) << std::uint32_t(0xDEADBEEF) << std::int16_t(-2)
        << std::int32_t(-3);
    // The length is given because the text holds zeros: three letters padded to a field of 6
    // bytes.
    out.write("POF\0\0\0", 6);
}

// Numbers are stored with the low byte first: 0x1234 is 34 12, and -2 in 16 bits is FE FF. The
// last escape ends before the P because P is not a hex digit; a letter from A to F there would be
// read as part of it.
const char k_record_bytes[] = "\xA5\x34\x12\xEF\xBE\xAD\xDE\xFE\xFF\xFD\xFF\xFF\xFFPOF\0\0\0";
// The data ends in zeros, so strlen would stop short. Without the terminator of the literal 13 + 6
// = 19 bytes remain.
constexpr std::size_t k_record_size = sizeof(k_record_bytes) - 1;

// Expects the reader at the first byte written by write_records and leaves it failed at the end of
// the data, so a caller that reads on must seek first.
void check_records(FIO_BIN_IFILE& in)
{
    std::uint8_t u8 = 0;
    std::uint16_t u16 = 0;
    std::uint32_t u32 = 0;
    std::int16_t i16 = 0;
    std::int32_t i32 = 0;
    std::string magic;
    in >> u8 >> u16 >> u32 >> i16 >> i32;
    // All 6 bytes are consumed, but the text ends at the padding and has 3 characters.
    EXPECT_TRUE(in.read_string(magic, 6));
    EXPECT_TRUE(in.good());
    EXPECT_EQ(u8, 0xA5);
    EXPECT_EQ(u16, 0x1234);
    EXPECT_EQ(u32, 0xDEADBEEFu);
    EXPECT_EQ(i16, -2);
    EXPECT_EQ(i32, -3);
    EXPECT_EQ(magic, "POF");
    // The data ends here: the next read fails and leaves the value 0.
    EXPECT_FALSE(in.read_u32(u32));
    // The variable held 0xDEADBEEF before, so 0 can only come from the failed read.
    EXPECT_EQ(u32, 0u);
    EXPECT_FALSE(in.good());
    EXPECT_TRUE(in.eof());
}

// A run as the superuser makes no folder where another user controls the way: through a user's
// link into a folder only the superuser writes, or in a user's folder, nothing is made; in its
// own folders it makes them as before.
TEST(FioFileSystemSuperuser, MakesNoFolderWhereAnotherUserControlsTheWay)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "not the superuser: no folder of another user to be refused";
    TEST_SUPERUSER_PLACES places("fio_root_");
    ASSERT_TRUE(places.make()) << std::strerror(errno);
    const std::string &user = places.user, &system = places.system, &link = places.link;
    const struct
    {
        const char* what;
        std::string path;
        bool parents;
        std::string made;  // where the folder would land
        bool allowed;
    } rows[] = {
        {"through a user's link, with parents", link + "/new/deeper", true, system + "/new", false},
        {"through a user's link, the last folder only", link + "/new", false, system + "/new", false},
        {"in a user's folder", user + "/new", false, user + "/new", false},
        {"in the superuser's own folder", system + "/own/deeper", true, system + "/own/deeper", true},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(FIO_FILE_SYSTEM::make_directory(row.path, row.parents), row.allowed);
        // Looks at the real place behind the link, so a call that answers false after making the
        // folder is caught too. In the first row that place is the parent, new, which would be
        // made before deeper.
        EXPECT_EQ(FIO_FILE_SYSTEM::is_directory(row.made), row.allowed);
    }
}

TEST_F(FioDirTest, RecordFilesRoundTripPlainAndGzip)
{
    for (bool gzip : {false, true}) {
        const std::string file = path(gzip ? "r.pof.gz" : "r.pof");
        {
            FIO_BIN_OFILE out;
            ASSERT_TRUE(out.open(file.c_str(), gzip));
            write_records(out);
            // close tells whether everything was written, and the reader below opens the file only
            // after it.
            ASSERT_TRUE(out.close());
        }
        // Compressed bytes can differ between compressors and settings, so gzip is checked by
        // reading back only.
        if (!gzip) {
            EXPECT_EQ(test_read_file(file), std::string(k_record_bytes, k_record_size));
        }
        // The reader is not told whether the file is compressed and has to find out itself.
        FIO_BIN_IFILE in(file.c_str());
        ASSERT_TRUE(in.is_open());
        check_records(in);
        // Seeking back clears the end state.
        ASSERT_TRUE(in.seek(1));
        std::uint16_t v = 0;
        in >> v;
        EXPECT_EQ(v, 0x1234);
        // Offset 1 plus the 2 bytes just read; for gzip too the position counts uncompressed
        // bytes.
        EXPECT_EQ(in.tell(), 3);
    }
}

TEST(FioBinFile, WrapsCallerStreams)
{
    std::ostringstream os;
    {
        FIO_BIN_OFILE out(os);
        write_records(out);
        EXPECT_TRUE(out.close());
    }
    // The stream belongs to the caller and keeps its data after the writer is gone.
    EXPECT_EQ(os.str(), std::string(k_record_bytes, k_record_size));
    std::istringstream is(os.str());
    FIO_BIN_IFILE in(is);
    check_records(in);
}

TEST(FioBinFile, HugeStringLengthInShortDataFailsWithoutAllocatingIt)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address-space limit does not apply under the address sanitizer";
#else
    // A length field of 3 GiB in front of a few bytes: the read fails like any short read,
    // and the memory it takes stays in proportion to the data that is there.
    std::istringstream is(std::string("abcdefghij", 10));
    FIO_BIN_IFILE in(is);
    // The first number in statm is the size of the address space in pages.
    long pages = 0;
    {
        std::ifstream statm("/proc/self/statm");
        ASSERT_TRUE(statm >> pages);
    }
    const rlim_t now = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE));
    // Leaves 512 MiB above present use. Reserving the claimed 3 GiB up front would go past that
    // and fail to allocate, while reading piece by piece meets the end after 10 bytes.
    rlimit limit{now + (512u << 20), RLIM_INFINITY};
    ASSERT_EQ(::setrlimit(RLIMIT_AS, &limit), 0);
    // Starts with old content to show that a failed read empties the text.
    std::string text = "old";
    EXPECT_FALSE(in.read_string(text, std::size_t(3) << 30));
    EXPECT_TRUE(text.empty());
    EXPECT_FALSE(in.good());
#endif
}

TEST_F(FioDirTest, TruncatedInputFailsTheRead)
{
    // Plain: a 32-bit value of which only two bytes are there.
    const std::string plain = path("short.bin");
    // Six bytes are one whole value and half of the next.
    ASSERT_TRUE(test_write_file(plain, std::string("\x01\x02\x03\x04\x05\x06", 6)));
    FIO_BIN_IFILE a(plain.c_str());
    std::uint32_t v = 0;
    EXPECT_TRUE(a.read_u32(v));
    EXPECT_EQ(v, 0x04030201u);
    EXPECT_FALSE(a.read_u32(v));
    EXPECT_EQ(v, 0u);
    EXPECT_FALSE(a.good());
    std::uint8_t b = 0;
    EXPECT_FALSE(a.read_u8(b));  // stays failed

    // gzip cut in the middle of its compressed data.
    const std::string gz = path("short.gz");
    {
        FIO_BIN_OFILE out(gz.c_str(), true);
        // 200000 bytes before compression, enough for half of the file to end inside the
        // compressed data and not in the gzip header or trailer.
        for (std::uint32_t i = 0; i < 50000; ++i) {
            out << i;
        }
        ASSERT_TRUE(out.close());
    }
    const std::string whole = test_read_file(gz);
    ASSERT_TRUE(test_write_file(gz, whole.substr(0, whole.size() / 2)));
    FIO_BIN_IFILE c(gz.c_str());
    std::uint32_t x = 0;
    bool all = true;
    for (std::uint32_t i = 0; i < 50000 && all; ++i) {
        all = c.read_u32(x) && x == i;
    }
    EXPECT_FALSE(all);
    // The loop also stops at a wrong value; this shows that it was the read that failed.
    EXPECT_FALSE(c.good());

    EXPECT_FALSE(FIO_BIN_IFILE(path("absent").c_str()).is_open());
}

TEST_F(FioDirTest, FailedWriteIsReportedAndKeepsTheOldFile)
{
    const std::string file = path("out.pof");
    ASSERT_TRUE(test_write_file(file, "old"));
    // By default this signal ends the process when a write passes the file size limit. Ignored, it
    // lets the write fail with an error that the writer can report.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{1024, 1024};
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    FIO_BIN_OFILE out(file.c_str(), false);
    ASSERT_TRUE(out.is_open());
    // 80000 bytes against a limit of 1024, so the data cannot fit however it is buffered.
    for (std::uint32_t i = 0; i < 20000; ++i) {
        out << i;
    }
    EXPECT_FALSE(out.close());
    // The old content survives, so the new data was not written over the file in place.
    EXPECT_EQ(test_read_file(file), "old");
    std::vector<std::string> names;
    FIO_FILE_SYSTEM::list_directory(m_folder.path(), names);
    // No partial file is left beside it either.
    EXPECT_EQ(names, std::vector<std::string>{"out.pof"});
}

}  // namespace
