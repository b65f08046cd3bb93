// RBF, TTF and RPD writers: file names, contents against plain models, gzip, and failures.
#include "pgmio_raw_writers.h"

#include "fio.h"
#include "msg_test.h"
#include "pgmio_bit_vector.h"
#include "test_folder.h"
#include "test_outside_tool_skip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace
{
using BYTES = std::vector<unsigned char>;

// Since 37 is odd, the values repeat only after 256 bytes, so a dropped, doubled or swapped
// neighbour changes the contents. Byte 0 is 11, byte 1 is 48, and byte 7 is 270 - 256 = 14.
BYTES counting(std::size_t n)
{
    BYTES b(n);
    for (std::size_t i = 0; i < n; ++i)
        b[i] = static_cast<unsigned char>(i * 37 + 11);
    return b;
}

// Sizes are in bits, hence the factor 8. The RBF and TTF writers take a pointer, so callers keep
// the result in a local variable for the length of the call.
PGMIO_BIT_VECTOR vector_of(const BYTES& bytes)
{
    PGMIO_BIT_VECTOR v(8 * bytes.size(), false, PGMIO_GENERAL_BV_FRAME);
    v.reset_data(8 * bytes.size(), bytes.data());
    return v;
}

// The TTF text rebuilt without the library: a comma follows each byte but the last, and a line
// break follows each 16th byte even when that is the last one. So 16 bytes end in a line break
// without a comma, while 17 bytes have both after the 16th and nothing after the 17th.
std::string ttf_model(const BYTES& bytes)
{
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i)
    {
        char field[8];
        std::snprintf(field, sizeof field, "%3u", unsigned(bytes[i]));
        out += field;
        if (i + 1 != bytes.size())
            out += ",";
        if (i % 16 == 15)
            out += "\n";
    }
    return out;
}
} // namespace

TEST(PgmioRawWriters, NamesAndContents)
{
    const BYTES data = counting(40);
    BYTES with_crc = data;
    // The value 0x11223344 low byte first; it replaces bytes 16 to 19 and leaves the length at 40.
    const unsigned char crc_bytes[] = {0x44, 0x33, 0x22, 0x11};
    std::copy(crc_bytes, crc_bytes + 4, with_crc.begin() + 16);
    // Skip start 4 with count 2 drops bytes 4 and 5 and closes the gap, so eight bytes become six.
    BYTES skipped = {data[0], data[1], data[2], data[3], data[6], data[7]};
    struct CASE
    {
        const char* name;
        const char* given;     // path given to the writer
        const char* written;   // file that must appear
        // The callbacks capture this test's locals by reference, so they must run before it
        // returns.
        std::function<bool(const FIO_PATH&)> write;
        std::string expected;
    };
    // Built from iterators rather than a C string, so zero bytes in the data are kept.
    const auto text = [](const BYTES& b) { return std::string(b.begin(), b.end()); };
    const BYTES sixteen(data.begin(), data.begin() + 16), seventeen(data.begin(), data.begin() + 17);
    // Three bytes cannot hold a CRC at offset 16; the case passes because a CRC of 0 leaves the
    // stream unchanged.
    const BYTES short_stream(data.begin(), data.begin() + 3), eight(data.begin(), data.begin() + 8);
    const BYTES four(data.begin(), data.begin() + 4);
    // Reversal within each byte turns 0x01 into 0x80, 0x0F into 0xF0 and 0x12 into 0x48; 0xA5 and
    // 0x3C read the same both ways. The byte order stays.
    const BYTES reversible = {0x01, 0x0F, 0xA5, 0x80, 0x3C, 0x12};
    const CASE cases[] = {
        {"rbf keeps rbf", "a.rbf", "a.rbf",
         [&](const FIO_PATH& p) { auto v = vector_of(data); return pgmio_write_rbf_file(p, &v, false, 0, 16); },
         text(data)},
        {"bin becomes rbf, crc at 16", "a.bin", "a.rbf",
         [&](const FIO_PATH& p) {
             auto v = vector_of(data);
             return pgmio_write_rbf_file(p, &v, false, 0x11223344, 16);
         },
         text(with_crc)},
        {"crc 0 on a short stream", "s.rbf", "s.rbf",
         [&](const FIO_PATH& p) { auto v = vector_of(short_stream); return pgmio_write_rbf_file(p, &v, false, 0, 16); },
         text(short_stream)},
        {"crc filling the whole stream", "x.myrbf", "x.myrbf",
         [&](const FIO_PATH& p) {
             // Offset 0 plus four bytes equals the stream length exactly, the tightest fit the
             // offset check accepts.
             auto v = vector_of(four);
             return pgmio_write_rbf_file(p, &v, false, 0xAABBCCDD, 0);
         },
         "\xDD\xCC\xBB\xAA"},
        {"ttf of 16 bytes", "t.ttf", "t.ttf",
         [&](const FIO_PATH& p) { auto v = vector_of(sixteen); return pgmio_write_ttf_file(p, &v); },
         ttf_model(sixteen)},
        {"ttf of 17 bytes", "t.txt", "t.ttf",
         [&](const FIO_PATH& p) { auto v = vector_of(seventeen); return pgmio_write_ttf_file(p, &v); },
         ttf_model(seventeen)},
        {"ttf field widths", "w.ttf", "w.ttf",
         [&](const FIO_PATH& p) { auto v = vector_of({255, 0, 12}); return pgmio_write_ttf_file(p, &v); },
         "255,  0, 12"},
        {"rpd skips 4 and 5", "r.rpd", "r.rpd",
         [&](const FIO_PATH& p) { return pgmio_write_rpd_file(p, eight.data(), 64, 4, 2, false); }, text(skipped)},
        {"rpd skip count 0 skips nothing", "r.pof", "r.rpd",
         [&](const FIO_PATH& p) { return pgmio_write_rpd_file(p, eight.data(), 64, 4, 0, false); }, text(eight)},
        {"rpd bit reversal", "r", "r.rpd",
         [&](const FIO_PATH& p) { return pgmio_write_rpd_file(p, reversible.data(), 48, 0, 0, true); },
         text({0x80, 0xF0, 0xA5, 0x01, 0x3C, 0x48})},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh folder per case lets the listing below prove that just the expected name was
        // created, and nothing under the given name where the extension changes.
        TEST_FOLDER folder;
        ASSERT_TRUE(c.write(FIO_PATH(folder.file(c.given))));
        EXPECT_EQ(folder.names(), std::vector<std::string>{c.written});
        EXPECT_EQ(test_read_file<std::string>(folder.file(c.written)), c.expected);
    }
}

TEST(PgmioRawWriters, CallerContractsAreInternalErrors)
{
    TEST_FOLDER folder;
    const BYTES data = counting(19);
    auto v = vector_of(data);
    // A CRC needs the four bytes at its offset: 19 bytes do not hold bytes 16 to 19.
    EXPECT_FATAL_INTERNAL_ERROR(pgmio_write_rbf_file(FIO_PATH(folder.file("a.rbf")), &v, false, 1, 16),
                                "crc_offset + 4 <= bitstream_bit_count / 8", "PGMIO");
    // 12 bits are not whole bytes, which the RPD writer refuses.
    EXPECT_FATAL_INTERNAL_ERROR(pgmio_write_rpd_file(FIO_PATH(folder.file("a.rpd")), data.data(), 12, 0, 0, false),
                                "bitstream_bit_count % 8 == 0", "PGMIO");
    // Both checks must fire before a file is created, so nothing is left behind.
    EXPECT_TRUE(folder.names().empty());
}

TEST(PgmioRawWriters, GzipRbfUnpacksToThePlainStream)
{
    TEST_FOLDER folder;
    const BYTES data = counting(5000);
    auto v = vector_of(data);
    ASSERT_TRUE(pgmio_write_rbf_file(FIO_PATH(folder.file("g.rbf")), &v, true, 0, 16));
    const std::string packed = test_read_file<std::string>(folder.file("g.rbf"));
    ASSERT_GE(packed.size(), 2u);
    // These two bytes are the gzip signature, which shows the stream was packed even where the
    // unpacking step below cannot run.
    EXPECT_EQ(packed.substr(0, 2), "\x1f\x8b");
    if (!outside_tool_installed(OUTSIDE_TOOL::ZCAT, "the gzip file is not unpacked"))
        return;
    // The single quotes keep the shell from splitting paths that contain spaces.
    const std::string command =
        outside_tool_path(OUTSIDE_TOOL::ZCAT) + " '" + folder.file("g.rbf") + "' > '" + folder.file("plain") + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(test_read_file<BYTES>(folder.file("plain")), data);
}

TEST(PgmioRawWriters, UnwritableFolderPostsTheFileError)
{
    TEST_FOLDER folder;
    const BYTES data = counting(32);
    auto v = vector_of(data);
    // The subfolder "missing" is never created, so opening a file in it fails with the system's
    // "No such file or directory".
    const std::string base = folder.file("missing/out");
    // Must exist before the writers run, as the messages they post are read back from it.
    MSG_TEST_CAPTURE capture;
    EXPECT_FALSE(pgmio_write_rbf_file(FIO_PATH(base + ".rbf"), &v, false, 0, 16));
    EXPECT_FALSE(pgmio_write_rbf_file(FIO_PATH(base + ".rbf"), &v, true, 0, 16));
    EXPECT_FALSE(pgmio_write_ttf_file(FIO_PATH(base + ".ttf"), &v));
    EXPECT_FALSE(pgmio_write_rpd_file(FIO_PATH(base + ".rpd"), data.data(), 256, 0, 0, false));
    const auto messages = capture.messages();
    ASSERT_EQ(messages.size(), 4u);
    // In the order of the calls above; the plain and the gzip RBF writer name the same file.
    const char* extensions[] = {".rbf", ".rbf", ".ttf", ".rpd"};
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(messages[i].text, "Can't save or open file " + base + extensions[i] + ": No such file or directory");
}
