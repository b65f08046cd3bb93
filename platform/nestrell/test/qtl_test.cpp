/*
 * Checks a helper library from several sides: prime table sizes, MD5 digests, streams that write
 * and read plain or gzip files, text splitting and fixed-size flag sets. The stream tests write
 * generated bytes into a folder owned by the fixture, read them back and compare contents,
 * positions and error state. For damaged input, one test runs zlib's own file reader on the same
 * file and takes its result as the expected one. Some tests change process-wide state such as the
 * umask, an alarm or the file size limit, so the order of their steps matters.
 */
#include "qtl.h"
#include "test_folder.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Tries divisors up to the square root: 91 fails at 7, while 97 passes after 9, since 10 * 10
// exceeds it. The 64-bit type keeps i * i from wrapping for values near 2^32, where i reaches
// 65536.
bool is_prime(std::uint64_t n)
{
    if (n < 2) {
        return false;
    }
    for (std::uint64_t i = 2; i * i <= n; ++i) {
        if (n % i == 0) {
            return false;
        }
    }
    return true;
}

// Takes bytes straight from the stream buffer, from the current position on, so blanks are kept
// and the stream's eof and fail bits are neither consulted nor set. Callers therefore ask
// has_error() to tell a damaged file from one that simply ended.
std::string read_all(std::istream& in)
{
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Bytes that compress well but are not trivial.
std::string sample_bytes(std::size_t n)
{
    std::string s(n, '\0');
    std::uint32_t x = 12345;
    // Every seventh byte, from index 0, is the top byte of a fixed generator sequence; the rest
    // cycle through a to m. A shorter result is thus a prefix of a longer one, and each run gets
    // the same bytes.
    for (std::size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        s[i] = static_cast<char>((i % 7 == 0) ? (x >> 24) : ('a' + i % 13));
    }
    return s;
}

class QtlFileTest : public ::testing::Test
{
protected:
    std::string path(const std::string& name) const { return m_folder.file(name); }

    TEST_FOLDER m_folder{"qtl_test"};
};


TEST(QtlHashSizing, GrowthIsPrimeAndAboutHalfAgain)
{
    for (std::uint32_t n : {0u, 1u, 2u, 10u, 60u, 1000u, 65536u, 1000000u}) {
        const std::uint32_t s = qtl_hash_50_percent_increase_size(n);
        EXPECT_TRUE(is_prime(s)) << n;
        EXPECT_GE(s, n + n / 2) << n;
        EXPECT_LT(s, n + n / 2 + 200) << n;
    }
    EXPECT_TRUE(is_prime(qtl_hash_50_percent_increase_size(0xFFFFFFFFu)));

    EXPECT_EQ(qtl_hash_lite_get_next_prime(60), 61);
    EXPECT_EQ(qtl_hash_lite_get_next_prime(1500), 1511);
    EXPECT_EQ(qtl_hash_lite_get_next_prime(-5), 2);
    EXPECT_EQ(qtl_hash_lite_get_next_prime(97), 97);
    // 61 + 30 = 91 is 7 * 13, so with the primality check the smallest result that can pass is 97.
    const int grown = qtl_hash_lite_50_percent_increase_size(61);
    EXPECT_TRUE(is_prime(static_cast<std::uint64_t>(grown)));
    EXPECT_GE(grown, 91);
}

TEST(QtlMd5, Rfc1321TestSuite)
{
    const std::pair<std::string, std::string> rows[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& [text, digest] : rows) {
        EXPECT_EQ(QTL_MD5::hex_digest_of(text.data(), text.size()), digest) << text;
        // Fed in pieces, the digest is the same; taking it twice too.
        QTL_MD5 md5;
        // In the 80-byte text the piece starting at 63 crosses MD5's 64-byte block boundary, and
        // the last piece has only 2 bytes. The empty text gets no update at all.
        for (std::size_t i = 0; i < text.size(); i += 3) {
            md5.update(text.substr(i, 3));
        }
        EXPECT_EQ(md5.hex_digest(), digest);
        EXPECT_EQ(md5.hex_digest(), digest);
    }
    // Adding after the digest starts a new one.
    QTL_MD5 md5;
    md5.update(std::string("x"));
    md5.hex_digest();
    // Had the object kept its earlier input, the result would be the digest of "xabc".
    md5.update(std::string("abc"));
    EXPECT_EQ(md5.hex_digest(), "900150983cd24fb0d6963f7d28e17f72");
}

TEST_F(QtlFileTest, PlainAndGzipRoundTripThroughTheSameReader)
{
    const std::string data = sample_bytes(300000);
    for (bool gzip : {false, true}) {
        const std::string file = path(gzip ? "data.rbf.gz" : "data.rbf");
        QTL_ZOFSTREAM out;
        ASSERT_TRUE(out.open(file.c_str(), std::ios::out | std::ios::binary, gzip));
        out.write(data.data(), 1000);
        out << data.substr(1000);
        EXPECT_EQ(static_cast<std::size_t>(out.tellp()), data.size());
        ASSERT_TRUE(out.close());

        const std::string raw = test_read_file(file);
        if (gzip) {
            ASSERT_GE(raw.size(), 2u);
            EXPECT_EQ(static_cast<unsigned char>(raw[0]), 0x1f);
            EXPECT_EQ(static_cast<unsigned char>(raw[1]), 0x8b);
            EXPECT_LT(raw.size(), data.size());
        } else {
            EXPECT_EQ(raw, data);
        }

        QTL_ZIFSTREAM in(file.c_str(), std::ios::in | std::ios::binary);
        ASSERT_TRUE(in.is_open());
        EXPECT_EQ(in.is_gzip(), gzip);
        EXPECT_EQ(read_all(in), data);
        EXPECT_FALSE(in.has_error());
    }
    // Only the two targets are left: no temporary files.
    EXPECT_EQ(m_folder.names().size(), 2u);
}

TEST_F(QtlFileTest, ReaderSeeksInCompressedData)
{
    const std::string data = sample_bytes(200000);
    const std::string file = path("seek.gz");
    {
        QTL_ZOFSTREAM out(file.c_str(), QTL_IOS_OUT | QTL_IOS_BINARY, true);
        out.write(data.data(), static_cast<std::streamsize>(data.size()));
        ASSERT_TRUE(out.close());
    }
    QTL_ZIFSTREAM in(file.c_str());
    char buf[16];
    in.seekg(150000);
    in.read(buf, sizeof(buf));
    ASSERT_TRUE(in.good());
    EXPECT_EQ(std::string(buf, sizeof(buf)), data.substr(150000, sizeof(buf)));
    // Going back is the harder direction: gzip data has no fixed place for byte 10 of the
    // contents, so the reader cannot get there from 150016 by a plain file seek.
    in.seekg(10);
    in.read(buf, sizeof(buf));
    EXPECT_EQ(std::string(buf, sizeof(buf)), data.substr(10, sizeof(buf)));
}

// Reads of every size, small ones through the get area and large ones straight into the
// caller's memory, mixed with seeks: each gives the file's bytes at its position, a read past
// the end gives what is left, and tellg follows.
TEST_F(QtlFileTest, ReadsOfAnySizeAndSeeksGiveTheFileBytes)
{
    const std::string data = sample_bytes(1500000);
    for (bool gzip : {false, true}) {
        SCOPED_TRACE(gzip ? "gzip" : "plain");
        const std::string file = path(gzip ? "mixed.gz" : "mixed.bin");
        {
            QTL_ZOFSTREAM out(file.c_str(), std::ios::out | std::ios::binary, gzip);
            out.write(data.data(), static_cast<std::streamsize>(data.size()));
            ASSERT_TRUE(out.close());
        }
        std::uint32_t x = 7;
        for (int round = 0; round < 6; ++round) {
            QTL_ZIFSTREAM in(file.c_str());
            ASSERT_TRUE(in.is_open());
            std::size_t at = 0;
            while (at < data.size()) {
                x = x * 1103515245u + 12345u;
                static const std::size_t sizes[] = {1, 7, 4096, 65535, 65536, 65537, 262143, 262144, 262145, 700001};
                // The added 0 to 2 bytes move the later reads off the listed sizes. x restarts at
                // 7 for each file kind, so plain and gzip see the same requests.
                const std::size_t want = sizes[(x >> 16) % 10] + round % 3;
                if ((x >> 8) % 9 == 0) {
                    at = (x >> 4) % data.size();
                    in.seekg(static_cast<std::streamoff>(at));
                    ASSERT_EQ(static_cast<std::size_t>(in.tellg()), at);
                }
                std::string got(want, '\0');
                in.read(got.data(), static_cast<std::streamsize>(want));
                // A request near the end is cut to what is left: at 1400000 a read of 262144
                // yields 100000. Such a read also sets the fail bit, after which tellg returns -1,
                // so the position is compared only after full reads.
                const std::size_t n = std::min(want, data.size() - at);
                ASSERT_EQ(static_cast<std::size_t>(in.gcount()), n) << "at " << at;
                ASSERT_EQ(got.substr(0, n), data.substr(at, n)) << "at " << at << ", " << want << " bytes";
                at += n;
                if (n == want) {
                    ASSERT_EQ(static_cast<std::size_t>(in.tellg()), at);
                } else {
                    EXPECT_TRUE(in.eof());
                }
            }
            EXPECT_FALSE(in.has_error());
        }
    }
}

TEST_F(QtlFileTest, TruncatedOrDamagedGzipIsAnErrorNotAnEnd)
{
    const std::string data = sample_bytes(100000);
    const std::string file = path("cut.gz");
    {
        QTL_ZOFSTREAM out(file.c_str(), std::ios::out | std::ios::binary, true);
        out << data;
        ASSERT_TRUE(out.close());
    }
    const std::string whole = test_read_file(file);
    ASSERT_TRUE(test_write_file(file, whole.substr(0, whole.size() / 2)));
    {
        QTL_ZIFSTREAM in(file.c_str());
        const std::string got = read_all(in);
        EXPECT_LT(got.size(), data.size());
        EXPECT_TRUE(in.has_error());
    }
    std::string damaged = whole;
    // The file length is unchanged here, so the damage can show only while decoding or through the
    // check value and length in the trailer.
    damaged[damaged.size() / 2] = static_cast<char>(damaged[damaged.size() / 2] ^ 0x55);
    damaged[damaged.size() / 2 + 1] = static_cast<char>(damaged[damaged.size() / 2 + 1] ^ 0x55);
    ASSERT_TRUE(test_write_file(file, damaged));
    {
        QTL_ZIFSTREAM in(file.c_str());
        read_all(in);
        EXPECT_TRUE(in.has_error());
    }
}

// zlib's own file reader read the way the stream reads: buffers sized to the file as the
// stream sizes them, at most 64 KiB asked for per read.  `read_to` bytes are read first, then
// (when `seek_to` is not negative) the reader seeks there; the rest is read to the end.
struct ZLIB_READ
{
    std::string bytes;  // after the seek, or all
    long long seek_result = -1;
    bool error = false;
    bool gzip = false;
};

ZLIB_READ zlib_read(const std::string& file, std::size_t read_to, long long seek_to)
{
    struct stat st;
    EXPECT_EQ(::stat(file.c_str(), &st), 0);
    // The buffer halves while the file fits in half of it, down to 8 KiB: 3000 bytes give 8 KiB,
    // 20000 give 32 KiB, and 70000 keep 128 KiB. The sizes have to match the stream's, since they
    // affect how much is delivered before damage is noticed.
    unsigned buffer = 128 * 1024;
    while (buffer > 8 * 1024 && static_cast<std::uint64_t>(st.st_size) <= buffer / 2) {
        buffer /= 2;
    }
    const unsigned chunk = buffer < 64 * 1024 ? buffer : 64 * 1024;
    ZLIB_READ r;
    gzFile gz = gzopen(file.c_str(), "rb");
    EXPECT_NE(gz, nullptr);
    gzbuffer(gz, buffer);
    std::vector<char> buf(chunk);
    int n = 0;
    auto read_on = [&](std::size_t until) {
        while (r.bytes.size() < until && (n = gzread(gz, buf.data(), chunk)) > 0) {
            r.bytes.append(buf.data(), static_cast<std::size_t>(n));
        }
    };
    read_on(read_to);
    if (seek_to >= 0) {
        // The stream asks zlib only when it is not there already.
        r.bytes.clear();
        r.seek_result = gztell(gz) == seek_to ? seek_to : n >= 0 ? gzseek(gz, seek_to, SEEK_SET) : -1;
    }
    n = 0;
    read_on(std::string::npos);
    // gzread can return 0 for a gzip file that is cut short, just as at a proper end; gzerror then
    // still reports Z_BUF_ERROR, so both signs are needed.
    int errnum = Z_OK;
    gzerror(gz, &errnum);
    r.error = n < 0 || errnum != Z_OK;
    r.gzip = gzdirect(gz) == 0;
    gzclose(gz);
    return r;
}

std::string gzip_member(const std::string& data, const std::string& name = std::string())
{
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, 6, Z_DEFLATED, 16 + 15, 8, Z_DEFAULT_STRATEGY), Z_OK);
    gz_header header{};
    // The header struct holds only a pointer, so this copy has to live until deflate has written
    // the name.
    std::string name_copy = name;
    if (!name.empty()) {
        header.name = reinterpret_cast<Bytef*>(name_copy.data());
        deflateSetHeader(&z, &header);
    }
    // The bound is asked for after the header is set, so the name is counted and a single deflate
    // call with Z_FINISH can complete the member.
    std::string out(deflateBound(&z, data.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

TEST_F(QtlFileTest, ReaderDeliversWhatZlibsFileReaderDelivers)
{
    // Plain files, gzip members alone, in series, cut, damaged or followed by other bytes:
    // the same bytes up to the same point, the same error, the same kind, and seeks that land
    // where zlib's land.  Also checks that a reader reused on this thread starts afresh.
    const std::string small = gzip_member(sample_bytes(3000));
    const std::string large = gzip_member(sample_bytes(300000));
    std::string flipped = large;
    flipped[flipped.size() / 3] = static_cast<char>(flipped[flipped.size() / 3] ^ 0x21);
    std::string late = large;
    late[late.size() * 2 / 3] = static_cast<char>(late[late.size() * 2 / 3] ^ 0x21);
    // A first member of 128 KiB less one byte (its name pads it): the second one's magic
    // starts on the last byte of the first input buffer.
    std::string noise(130000, '\0');
    std::uint32_t x = 7;
    for (char& ch : noise) {
        x = x * 1103515245u + 12345u;
        ch = static_cast<char>(x >> 24);
    }
    const std::size_t unnamed = gzip_member(noise).size();
    // A name adds its length plus a terminating zero to the member. This check leaves at least two
    // characters for it, so the subtraction below does not wrap and the name field is present.
    ASSERT_LT(unnamed + 2, 131071u);
    const std::string at_edge = gzip_member(noise, std::string(131071 - unnamed - 1, 'n')) + small;
    ASSERT_EQ(at_edge.size(), 131071u + small.size());
    std::string bad_crc = small;
    // The last 8 bytes are the CRC-32 and the length, 4 bytes each, so the sixth from the end
    // belongs to the CRC and the compressed data stays intact.
    bad_crc[bad_crc.size() - 6] = static_cast<char>(bad_crc[bad_crc.size() - 6] ^ 1);
    // The fixed gzip header has 10 bytes and the trailer 8: a cut at 5 ends inside the header, and
    // a cut at size - 8 keeps all the data but loses the check value and length.
    const struct
    {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"one magic byte", "\x1f"},
        {"magic only", "\x1f\x8b"},
        {"plain short", sample_bytes(100)},
        {"plain over a buffer", sample_bytes(70000)},
        {"plain large", sample_bytes(400000)},
        {"member", small},
        {"large member", large},
        {"two members", small + large},
        {"member and other bytes", small + "trailing"},
        {"member and one byte", small + "\x1f"},
        {"member cut in its header", small.substr(0, 5)},
        {"member cut in its data", small.substr(0, small.size() / 2)},
        {"large member cut", large.substr(0, large.size() - 100)},
        {"member cut before its trailer", small.substr(0, small.size() - 8)},
        {"damaged member", flipped},
        {"member damaged late", late},
        {"member beginning at a buffer's last byte", at_edge},
        {"damaged check value", bad_crc},
        {"member, then a damaged one", small + flipped},
    };
    std::vector<std::pair<std::string, std::string>> all;
    for (const auto& c : cases) {
        all.emplace_back(c.name, c.bytes);
    }
    // Damage found only at the end: what the last step of output held is dropped.
    for (const std::size_t n : {20000u, 100000u, 200000u, 600000u}) {
        std::string member = gzip_member(noise.substr(0, n / 10) + sample_bytes(n - n / 10));
        member[member.size() - 6] = static_cast<char>(member[member.size() - 6] ^ 1);
        all.emplace_back("check value damaged after " + std::to_string(n) + " bytes", member);
    }
    for (const auto& c : all) {
        SCOPED_TRACE(c.first);
        const std::string file = path("cmp.bin");
        ASSERT_TRUE(test_write_file(file, c.second));
        const ZLIB_READ whole = zlib_read(file, 0, -1);
        {
            QTL_ZIFSTREAM in(file.c_str());
            ASSERT_TRUE(in.is_open());
            EXPECT_EQ(in.is_gzip(), whole.gzip);
            EXPECT_EQ(read_all(in), whole.bytes);
            EXPECT_EQ(in.has_error(), whole.error);
        }
        const std::size_t n = whole.bytes.size();
        // Each pair is the number of bytes to read first, then the seek target. With n = 3000 they
        // are 1501 to 0, 1501 to 750, 1 to 2250, 1 to 3010, which is past the end, and 3000 to 3.
        // n counts what zlib delivered, so the targets follow the readable part of a damaged file.
        const std::pair<std::size_t, long long> seeks[] = {
            {n / 2 + 1, 0}, {n / 2 + 1, static_cast<long long>(n / 4)}, {1, static_cast<long long>(n * 3 / 4)},
            {1, static_cast<long long>(n + 10)}, {n, 3}};
        for (const auto& [read_to, seek_to] : seeks) {
            SCOPED_TRACE("read " + std::to_string(read_to) + ", seek to " + std::to_string(seek_to));
            const ZLIB_READ expected = zlib_read(file, read_to, seek_to);
            QTL_ZIFSTREAM in(file.c_str());
            std::string first(read_to, '\0');
            in.read(first.data(), static_cast<std::streamsize>(read_to));
            // A first read that falls short, such as 1 byte from the empty file, sets the fail
            // bit, and seekg does not move while that is set.
            in.clear();
            in.seekg(seek_to);
            EXPECT_EQ(static_cast<long long>(in.tellg()), expected.seek_result);
            EXPECT_EQ(read_all(in), expected.bytes);
            EXPECT_EQ(in.has_error(), expected.error);
        }
    }
}

TEST_F(QtlFileTest, ReaderRefusesWhatIsNoFileInsteadOfWaitingOnIt)
{
    // A named pipe nobody writes to would block the open for good.
    const std::string fifo = path("pipe.sof");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ::alarm(10);
    {
        // If this open blocked, the alarm would end the process after 10 seconds instead of
        // leaving the run hanging; alarm(0) at the end cancels it for later tests.
        QTL_ZIFSTREAM in(fifo.c_str());
        EXPECT_FALSE(in.is_open());
        EXPECT_FALSE(in.good());
    }
    QTL_ZIFSTREAM dir(m_folder.path().c_str());
    EXPECT_FALSE(dir.is_open());
    // Nor is a device that never ends read.
    QTL_ZIFSTREAM endless("/dev/zero");
    EXPECT_FALSE(endless.is_open());
    ::alarm(0);
}

TEST_F(QtlFileTest, GzipHeaderCarriesTheMemberName)
{
    const std::string file = path("named.gz");
    QTL_ZOFSTREAM out;
    ASSERT_TRUE(out.open(file.c_str(), 2, true, "top.rbf", 16, 9, true));
    out << "payload";
    ASSERT_TRUE(out.close());
    const std::string raw = test_read_file(file);
    ASSERT_GT(raw.size(), 18u);
    EXPECT_TRUE(raw[3] & 0x08);  // FNAME flag
    // The name starts right after the 10-byte fixed header and ends with a zero byte, which is
    // where building a string from a char pointer stops.
    EXPECT_EQ(std::string(raw.c_str() + 10), "top.rbf");
    QTL_ZIFSTREAM in(file.c_str());
    EXPECT_EQ(read_all(in), "payload");
}

TEST_F(QtlFileTest, FailedOrDiscardedWriteLeavesTheTargetAlone)
{
    const std::string file = path("keep.pof");
    ASSERT_TRUE(test_write_file(file, "old contents"));

    // A missing folder cannot be opened.
    QTL_ZOFSTREAM missing(m_folder.file("no/such/dir/x.pof").c_str());
    EXPECT_FALSE(missing.good());
    EXPECT_FALSE(missing.is_open());

    {
        QTL_ZOFSTREAM out(file.c_str());
        out << "new contents";
        // Without this call the destructor would commit the good stream and replace the old
        // contents.
        out.discard();
    }
    EXPECT_EQ(test_read_file(file), "old contents");

    // A write that the file system refuses: the file size limit makes write() fail.
    std::signal(SIGXFSZ, SIG_IGN);
    // SIGXFSZ is ignored first because by default it ends the process; once ignored, write() fails
    // with EFBIG instead. The limit covers the whole process and stays set, so tests that run
    // later have to keep their files within 4096 bytes, as the next two do with 1 and 8.
    rlimit limit{4096, 4096};
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    const std::string big = sample_bytes(100000);
    QTL_ZOFSTREAM out(file.c_str());
    out.write(big.data(), static_cast<std::streamsize>(big.size()));
    EXPECT_FALSE(out.close());
    EXPECT_TRUE(out.bad());
    EXPECT_EQ(test_read_file(file), "old contents");
    EXPECT_EQ(m_folder.names().size(), 1u);
}

TEST_F(QtlFileTest, CommittedFileGetsOrdinaryPermissions)
{
    const std::string file = path("perm.rbf");
    // Ordinary files ask for 0666, and 0666 without the bits of 022 is 0644. The umask has to stay
    // set until the destructor has committed the file, and it is put back right after because it
    // applies to the whole process.
    const mode_t old = ::umask(022);
    {
        QTL_ZOFSTREAM out(file.c_str());
        out << "x";
    }  // the destructor commits a good stream
    ::umask(old);
    struct stat st;
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    EXPECT_EQ(test_read_file(file), "x");
}

TEST_F(QtlFileTest, AppendModeAddsToTheFile)
{
    const std::string file = path("log.txt");
    ASSERT_TRUE(test_write_file(file, "one\n"));
    QTL_ZOFSTREAM out(file.c_str(), std::ios::out | std::ios::app);
    out << "two\n";
    ASSERT_TRUE(out.close());
    EXPECT_EQ(test_read_file(file), "one\ntwo\n");
}

TEST(QtlTokenizer, EmptyFieldsAreKeptOnRequest)
{
    struct ROW
    {
        const char* text;
        bool keep_empty;
        std::vector<std::string> tokens;
    };
    // With empty fields kept, two commas give three fields, yet empty text gives none. Without
    // them, a run of mixed delimiters counts as one and delimiters at the edges yield nothing.
    const ROW rows[] = {
        {"a,,b", true, {"a", "", "b"}},
        {",a,", true, {"", "a", ""}},
        {"a,b,", true, {"a", "b", ""}},
        {"", true, {}},
        {"a,,b", false, {"a", "b"}},
        {"  x \t y,\nz ", false, {"x", "y", "z"}},
        {",,,", false, {}},
    };
    for (const auto& r : rows) {
        const QTL_TOKENIZER tok(" \t\n,", r.keep_empty, "", "", "", false);
        EXPECT_EQ(tok.tokenize(r.text), r.tokens) << r.text;
    }
    // Only commas separate when spaces are not delimiters: fields keep their blanks.
    const QTL_TOKENIZER commas(",", true, "", "", "", false);
    EXPECT_EQ(commas.tokenize("ZPDS4, ,x"), (std::vector<std::string>{"ZPDS4", " ", "x"}));
}

TEST(QtlTokenizer, OptionalFeatures)
{
    // The blanks around a are trimmed, the quotes keep the comma inside b,c, the semicolon
    // separates and is also returned as a token, and the backslash turns the last comma into plain
    // text.
    const QTL_TOKENIZER tok(",;", false, "\"", "\\", ";", true);
    EXPECT_EQ(tok.tokenize(" a , \"b,c\" ;d\\,e"), (std::vector<std::string>{"a", "b,c", ";", "d,e"}));
}

enum USAGE
{
    U0 = 0,
    U31 = 31,
    U32 = 32,
    U94 = 94,
    U95 = 95
};

TEST(QtlEnumFlag, FlagNLivesInBitNMod32OfWordNDiv32)
{
    QTL_ENUM_FLAG<USAGE, 95> flags;
    EXPECT_EQ(flags.num_words(), 3);
    EXPECT_TRUE(flags.none());
    flags.set(U0);
    flags.set(U31);
    flags.set(U32);
    flags.set(U94);
    // 95 would be bit 31 of word 2, which exists in storage because three words hold 96 bits.
    // Ignoring it therefore takes a comparison with the flag count; otherwise word 2 would read
    // 0xC0000000 and the count would be 5.
    flags.set(U95);  // beyond the set: ignored
    EXPECT_EQ(flags.get_word(0), 0x80000001u);
    EXPECT_EQ(flags.get_word(1), 0x00000001u);
    EXPECT_EQ(flags.get_word(2), 0x40000000u);
    EXPECT_EQ(flags.count(), 4);
    EXPECT_TRUE(flags.is_set(U94));
    EXPECT_FALSE(flags.is_set(U95));

    QTL_ENUM_FLAG<USAGE, 95> copy = flags;
    EXPECT_EQ(copy, flags);
    copy.clear(U31);
    EXPECT_NE(copy, flags);
    EXPECT_FALSE(copy[U31]);
}

}  // namespace
