// The JAM writer: compressed arrays against a plain decoder, the array literal forms and
// numbers, template composition, register lengths, the bit copy and the driver's checks.
#include "pgmio_jam.h"

#include "cfg_test.h"
#include "fio.h"
#include "jbc2_test.h"
#include "msg_test.h"
#include "par_test.h"
#include "pgm_chain_element.h"
#include "pgmio_jam_internal.h"
#include "pgmio_jbc_builder.h"
#include "pgmio_jtag_unified_engine.h"
#include "pgmio_pcf_info_export.h"
#include "pgmio_pcf_tree.h"
#include "pgmio_stapl_array.h"
#include "test_folder.h"
#include "test_outside_tool_skip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>

namespace {

// Reads `n` bits least significant first.
struct BIT_READER
{
    // Only a reference is kept, so the byte vector must outlive the reader.
    const std::vector<unsigned char>& bytes;
    std::size_t bit = 0;
    bool failed = false;
    std::uint32_t get(unsigned n)
    {
        std::uint32_t v = 0;
        for (unsigned i = 0; i < n; ++i, ++bit)
        {
            // Reading past the end sets `failed` for good and returns 0 in place of the bits
            // gathered so far. Callers test the flag, since 0 is also a valid value.
            if (bit / 8 >= bytes.size())
            {
                failed = true;
                return 0;
            }
            v |= std::uint32_t((bytes[bit / 8] >> (bit % 8)) & 1u) << i;
        }
        return v;
    }
};

// Literal groups are recorded with distance 0 and length 3, so a token list shows the parse the
// compressor chose and not just the bytes it stands for.
struct TOKEN
{
    bool reference;
    std::uint32_t distance;
    std::uint32_t length;
};

// The stream as a player reads it: the length, then literal triples and back-references.
std::vector<unsigned char> decode(const std::vector<unsigned char>& stream, std::uint32_t window,
                                  std::vector<TOKEN>* tokens = nullptr)
{
    BIT_READER r{stream};
    const std::uint32_t length = r.get(32);
    std::vector<unsigned char> out;
    while (out.size() < length && !r.failed)
    {
        if (r.get(1))
        {
            const std::uint32_t p = static_cast<std::uint32_t>(out.size());
            // The distance field is as wide as the largest distance possible here: 2 bits at
            // position 3, 13 bits at position 8191. From position 8192 on it is 13 bits for window
            // 8191 but 14 for window 8192, so a wrong window misreads the rest of the stream.
            std::uint32_t v = std::min(p, window);
            unsigned bits = 0;
            while (v)
            {
                ++bits;
                v >>= 1;
            }
            // At position 0 the computed width is 0, yet one bit is still read, as the format has
            // no empty distance field.
            const std::uint32_t distance = r.get(bits ? bits : 1);
            const std::uint32_t n = r.get(8);
            if (tokens)
                tokens->push_back({true, distance, n});
            // A distance of 0 or one that reaches before the first byte cannot be copied. The
            // empty result then fails the caller's comparison with the input.
            if (distance == 0 || distance > p)
                return {};
            // Bytes are copied one at a time and the source moves along with the output, so a
            // length greater than the distance would repeat the copied bytes. Copying stops at the
            // declared length, even inside a token.
            for (std::uint32_t i = 0; i < n && out.size() < length; ++i)
                out.push_back(out[out.size() - distance]);
        }
        else
        {
            if (tokens)
                tokens->push_back({false, 0, 3});
            // A literal group holds three bytes even at the end of the data. For length 4 the
            // second group supplies one byte, and its other two are read but dropped.
            for (int i = 0; i < 3; ++i)
            {
                const unsigned char c = static_cast<unsigned char>(r.get(8));
                if (out.size() < length)
                    out.push_back(c);
            }
        }
    }
    return r.failed ? std::vector<unsigned char>{} : out;
}

std::vector<unsigned char> compress(const std::vector<unsigned char>& in, SVFE_CONVERSION_MODE mode,
                                    unsigned* result = nullptr)
{
    // Room for data that does not compress: a literal group takes 25 bits for 24, so 1000 bytes
    // need about 1048 with the length in front, and 1208 are given.
    std::vector<unsigned char> out(in.size() + 100 + in.size() / 10 + 8);
    const unsigned n = pgmio_stapl_compress(in.data(), static_cast<unsigned>(in.size()), out.data(),
                                            static_cast<unsigned>(out.size()), mode);
    if (result)
        *result = n;
    // 0xFFFFFFFF is the failure result and not a size. It is turned into an empty stream, which
    // cannot decode to the input, instead of a resize to 4 GB.
    out.resize(n == 0xFFFFFFFFu ? 0 : n);
    return out;
}

// Each 4096 bytes hold 1800 zeros, 1200 bytes of which about one in sixteen has a single bit set,
// and 1096 copies from 700 bytes back. The copies begin at index 3000, so i - 700 is never
// negative. A given seed gives the same data on each run.
std::vector<unsigned char> frames(std::size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::vector<unsigned char> data(n, 0);
    for (std::size_t i = 0; i < n; ++i)
    {
        if (i % 4096 < 1800)
            data[i] = 0;  // zero run
        else if (i % 4096 < 3000)
            data[i] = (rng() % 16 == 0) ? static_cast<unsigned char>(1u << (rng() % 8)) : 0;  // sparse bits
        else
            data[i] = data[i - 700];  // repeats
    }
    return data;
}

}  // namespace

// The step function applies no final complement, so the test does it with ^ 0xFFFF. That raw state
// is what lets a sum go on over several calls, and an empty piece must leave it as it is.
TEST(PgmioJamCrc, StepGivesTheX25ChecksumAndRunsInPieces)
{
    unsigned short crc = 0xFFFF;
    pgmio_jam_crc_update(&crc, "123456789", 9);
    EXPECT_EQ(crc ^ 0xFFFFu, 0x906Eu);

    unsigned short pieces = 0xFFFF;
    pgmio_jam_crc_update(&pieces, "1234", 4);
    pgmio_jam_crc_update(&pieces, "", 0);
    pgmio_jam_crc_update(&pieces, "56789", 5);
    EXPECT_EQ(pieces, crc);
}

// With nothing but zeros the parse is fully known. After one literal group, each reference goes
// back to position 0 and is no longer than its distance, so position 3 gives 3 bytes, position 6
// gives 6, and so on up to 192.
TEST(PgmioStaplCompress, AllZeroArrayTokens)
{
    const std::vector<unsigned char> zeros(4096, 0);
    const auto stream = compress(zeros, SVF_JAM_2);
    ASSERT_GE(stream.size(), 4u);
    // 4096 is 0x1000, so the low byte is 0x00 and the next one 0x10.
    EXPECT_EQ(stream[0], 0x00);  // the length, little-endian
    EXPECT_EQ(stream[1], 0x10);
    std::vector<TOKEN> tokens;
    EXPECT_EQ(decode(stream, 8191, &tokens), zeros);
    ASSERT_GE(tokens.size(), 9u);
    EXPECT_FALSE(tokens[0].reference);
    const std::uint32_t doubling[] = {3, 6, 12, 24, 48, 96, 192};
    for (std::size_t i = 0; i < 7; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_TRUE(tokens[i + 1].reference);
        EXPECT_EQ(tokens[i + 1].length, doubling[i]);
        EXPECT_EQ(tokens[i + 1].distance, doubling[i]);
    }
    // Then runs of 255 from position 0 while enough input lies ahead.
    std::uint32_t position = 384;
    // The loop stops two full runs before the end, because near the end the input that is left
    // limits the length and no longer the field.
    for (std::size_t i = 8; i < tokens.size() && position + 255 + 255 < 4096; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(tokens[i].length, 255u);
        EXPECT_EQ(tokens[i].distance, position);
        position += 255;
    }
}

TEST(PgmioStaplCompress, RoundTripsNearTheWindow)
{
    std::mt19937 rng(7);
    // Sizes below 4 test the padded literal group. Those around 8191 and 8192 test the steps at
    // which the distance field widens and old positions leave the window.
    for (std::size_t size : {1u, 2u, 3u, 4u, 127u, 8190u, 8191u, 8192u, 8193u, 8194u, 16385u, 40000u})
    {
        for (int kind = 0; kind < 3; ++kind)
        {
            std::vector<unsigned char> data(size);
            // Kind 1 sets a marker every 8191 bytes between constant stretches. Kind 2 repeats the
            // data at distance 8191, which the 8192 window can still reach while the 8191 window,
            // with distances up to 8190, just cannot.
            for (std::size_t i = 0; i < size; ++i)
                data[i] = kind == 0 ? static_cast<unsigned char>(rng())
                        : kind == 1 ? static_cast<unsigned char>(i % 8191 == 0 ? 0xA5 : (i / 8191) & 0xFF)
                                    : (i >= 8191 ? data[i - 8191] : static_cast<unsigned char>(rng()));
            for (SVFE_CONVERSION_MODE mode : {SVF_JAM_2, SVF_ISC})
            {
                SCOPED_TRACE(std::to_string(size) + " kind " + std::to_string(kind) + " mode " + std::to_string(mode));
                EXPECT_EQ(decode(compress(data, mode), mode == SVF_ISC ? 8192 : 8191), data);
            }
        }
    }
    const auto f = frames(200000, 3);
    EXPECT_EQ(decode(compress(f, SVF_JBC_2), 8191), f);
}

// As literals, 1000 bytes take 334 groups of 25 bits and the 4-byte length, about 1048 bytes, so
// 1000 are too few. A limit of 3 does not even hold the length.
TEST(PgmioStaplCompress, OverflowIsReported)
{
    std::vector<unsigned char> random(1000);
    std::mt19937 rng(1);
    for (auto& b : random)
        b = static_cast<unsigned char>(rng());
    std::vector<unsigned char> out(random.size(), 0xEE);
    EXPECT_EQ(pgmio_stapl_compress(random.data(), 1000, out.data(), 1000, SVF_JAM_2), 0xFFFFFFFFu);
    EXPECT_EQ(pgmio_stapl_compress(random.data(), 1000, out.data(), 3, SVF_JAM_2), 0xFFFFFFFFu);
}

namespace {

// The compressor by its definition: at each position every earlier position in the window is
// tried, oldest first, with the three-byte steps, the 0xFF past the end and the cut-offs of the
// library's stream; the output buffer is cleared past what was written.
unsigned stapl_plain_compress(const std::vector<unsigned char>& in, std::vector<unsigned char>& out,
                              std::uint32_t window)
{
    const std::uint64_t n = in.size();
    // Groups of three may reach past the input, where the data counts as 0xFF. The same value pads
    // the last literal group and may extend a match at the end.
    const auto at = [&](std::uint64_t i) -> unsigned { return i < n ? in[i] : 0xFFu; };
    const auto same3 = [&](std::uint64_t a, std::uint64_t b) {
        return at(a) == at(b) && at(a + 1) == at(b + 1) && at(a + 2) == at(b + 2);
    };
    std::fill(out.begin(), out.end(), 0);
    std::uint64_t bit = 0;
    bool overflow = false;
    // A field is written whole or not at all, and after the first one that does not fit nothing
    // more is written. Fields put before it stay in the buffer, so the bytes of a failed run can
    // be compared too.
    const auto put = [&](std::uint32_t value, unsigned bits) {
        if (overflow || bit + bits > out.size() * 8)
            return !(overflow = true);
        for (unsigned i = 0; i < bits; ++i, ++bit)
            out[bit / 8] |= static_cast<unsigned char>(((value >> i) & 1u) << (bit % 8));
        return true;
    };
    if (!put(static_cast<std::uint32_t>(n), 32))
        return 0xFFFFFFFFu;
    std::uint64_t p = 0;
    while (p < n)
    {
        // The last input index a match may grow towards: 255 bytes ahead, or the last byte of the
        // input.
        const std::uint64_t newest = std::min<std::uint64_t>(p + 255, n - 1);
        // At position 8192 with window 8191 the search starts at 2, so the greatest distance is
        // 8190, one less than the window.
        const std::uint64_t start = p >= window ? p - window + 1 : 0;  // distances below the window
        std::uint64_t best = 0, best_pos = 0;
        // Going from the oldest position and replacing only on a longer match keeps the oldest of
        // equal ones. The search may end once 255 is reached, as a token cannot hold more.
        for (std::uint64_t q = start; q < p && best < 255; ++q)
        {
            if (!same3(q, p))
                continue;
            // Growth goes in steps of three and is bounded by the distance, rounded up, and by the
            // input ahead. Distance 3 allows one step, so six bytes are compared although the cut
            // below leaves only three of them.
            const std::uint64_t steps = std::min<std::uint64_t>((p - q + 2) / 3, (newest - p) / 3);
            std::uint64_t grown = 0;
            while (grown < steps && same3(q + 3 * (grown + 1), p + 3 * (grown + 1)))
                ++grown;
            // A match needs at least one step, that is six equal bytes with those past the end
            // counted in. Three equal bytes alone are written as a literal group.
            if (grown > 0 && 3 + 3 * grown > best)
            {
                best = 3 + 3 * grown;
                best_pos = q;
            }
        }
        // The length is cut to the distance, so a reference does not overlap its own output, and
        // to 255. Distance 1 with six equal bytes becomes a run of one byte. With no match the
        // value stays 0, which selects the literal form.
        best = std::min<std::uint64_t>({best, p - best_pos, 255});
        unsigned distance_bits = 0;
        for (std::uint64_t v = std::min<std::uint64_t>(p, window); v; v >>= 1)
            ++distance_bits;
        // A reference is a 1 bit, the distance and 8 bits of length; a literal is a 0 bit and
        // three bytes. The && chain stops at the first field that does not fit, which leaves the
        // earlier fields written.
        const bool ok = best > 0 ? put(1, 1) && put(static_cast<std::uint32_t>(p - best_pos),
                                                     std::max(distance_bits, 1u)) &&
                                       put(static_cast<std::uint32_t>(best), 8)
                                 : put(0, 1) && put(at(p), 8) && put(at(p + 1), 8) && put(at(p + 2), 8);
        if (!ok)
            break;
        // A literal advances by three even when fewer bytes are left. The loop then ends with p
        // past n, and the decoder drops the padding by the stored length.
        p += best > 0 ? best : 3;
    }
    return overflow ? 0xFFFFFFFFu : static_cast<unsigned>((bit + 7) / 8);
}

}  // namespace

// Random, frame-like, sparse, periodic and constant arrays, the top bytes of a linear
// congruential sequence (whose three-byte groups repeat often but rarely grow) and random bytes
// broken by zero runs, some ending inside a match, some longer than the compressor's link ring
// (32768 positions), of every length up to 17 bytes and longer ones (one past 65536 bytes, where
// the compressor spreads its chains wider), give the same result and
// the same output bytes (the cleared rest too) as the definition, with room to spare and with
// too little.  So do runs as a device's frames leave them (400 bytes of the sequence's top bytes
// and 36 zero bytes, over and over), runs of 0x00, 0xFF and 0x5A of every length from 1 to 40
// whose few-valued tails make runs of equal length match on past their ends, runs of about the
// window's length, so that runs start, end and are cut at the window's edges, and random bytes
// ending in six of 0xFF, which the 0xFF past the end continues, so that the last positions
// find each other as runs of one byte.
TEST(PgmioStaplCompress, OutputEqualsTheExhaustiveSearch)
{
    std::mt19937 stapl_plain_random(98);
    std::vector<std::size_t> sizes = {300u, 9001u, 17011u, 70001u};
    for (std::size_t size = 1; size <= 17; ++size)
        sizes.push_back(size);
    // Kinds 0 to 8 and 11 compute each byte on its own or from earlier data; kinds 9 and 10 use
    // the run and tail counters kept in the loop.
    for (int kind = 0; kind < 12; ++kind)
    {
        for (std::size_t size : sizes)
        {
            std::vector<unsigned char> data(size);
            std::uint32_t lcg = 12345;
            std::size_t run_left = 0, tail_left = 0;
            unsigned run_byte = 0;
            for (std::size_t i = 0; i < size; ++i)
            {
                const unsigned r = stapl_plain_random();
                lcg = lcg * 1664525u + 1013904223u;
                if (run_left == 0 && tail_left == 0)
                {
                    const unsigned s = stapl_plain_random();
                    run_byte = (s >> 8) % 3 == 0 ? 0x00u : (s >> 8) % 3 == 1 ? 0xFFu : 0x5Au;
                    // Kind 9 makes runs of 1 to 40 bytes with tails of 1 to 12. The other value,
                    // used by kind 10, is 8180 to 8204 with tails of 1 to 6, on both sides of the
                    // 8191 and 8192 windows.
                    run_left = kind == 9 ? 1 + s % 40 : 8180 + s % 25;
                    tail_left = kind == 9 ? 1 + (s >> 16) % 12 : 1 + (s >> 16) % 6;
                }
                unsigned runs = r;
                if (run_left > 0)
                {
                    --run_left;
                    runs = run_byte;
                }
                else
                {
                    --tail_left;
                    // The tail of kind 9 takes only the values 0x10 to 0x12, so tails after runs
                    // of equal length often agree and the match goes on past the run.
                    runs = kind == 9 ? 0x10u + r % 3 : r;
                }
                // The conditions are tried in order, with kinds 9 and 10 left for the last branch.
                // Kind 5 copies from 1999 bytes back, or 1998 in about one case of five, which
                // breaks long matches; i >= 2000 keeps the index at 1 or more.
                data[i] = kind == 0   ? static_cast<unsigned char>(r)
                        : kind == 1   ? static_cast<unsigned char>(r % 16 == 0 ? 1u << (r % 8) : 0)
                        : kind == 2   ? static_cast<unsigned char>(i % 7 == 0 ? 0x5A : (i / 97) & 3)
                        : kind == 3   ? static_cast<unsigned char>(0)
                        : kind == 4   ? static_cast<unsigned char>(r % 3 == 0 ? r & 1 : 0)
                        : kind == 5   ? static_cast<unsigned char>(i >= 2000 ? data[i - 1999 + (r % 5 == 0)] : r)
                        : kind == 6   ? static_cast<unsigned char>(lcg >> 24)
                        : kind == 7   ? static_cast<unsigned char>(i % 1500 < 400 + i / 1500 % 7 ? 0 : r)
                        : kind == 8   ? static_cast<unsigned char>(i % 436 < 400 ? lcg >> 24 : 0)
                        : kind == 11  ? static_cast<unsigned char>(i + 6 >= size ? 0xFF : r)
                                      : static_cast<unsigned char>(runs);
            }
            // For the sizes 17011 and 70001, kind 5 is replaced by frame-like data, which tests
            // long zero runs at a length where the window has moved on.
            if (kind == 5 && size > 16000)
                data = frames(size, kind);
            for (SVFE_CONVERSION_MODE mode : {SVF_JAM_2, SVF_ISC})
            {
                const std::uint32_t window = mode == SVF_ISC ? 8192 : 8191;
                // The long arrays with the wider window only, the plain search being slow, except
                // random bytes and the device's frames, as the byte-code files have them.
                if (size > 60000 && window != 8192 && kind != 0 && kind != 8)
                    continue;
                // The second limit leaves the 4-byte length and a third of the input size. For one
                // byte of input that is exactly 4, so the first token already fails; constant data
                // may still fit.
                for (std::size_t limit : {size + 100 + size / 10, size / 3 + 4})
                {
                    SCOPED_TRACE("kind " + std::to_string(kind) + " size " + std::to_string(size) + " mode " +
                                 std::to_string(mode) + " limit " + std::to_string(limit));
                    // The 0xEE filling shows bytes that the compressor neither wrote nor cleared.
                    // The plain version clears its own buffer, so the two compare equal only if
                    // the rest was cleared as well.
                    std::vector<unsigned char> plain(limit), fast(limit, 0xEE);
                    const unsigned expected = stapl_plain_compress(data, plain, window);
                    ASSERT_EQ(pgmio_stapl_compress(data.data(), static_cast<unsigned>(size), fast.data(),
                                                   static_cast<unsigned>(limit), mode),
                              expected);
                    ASSERT_EQ(fast, plain);
                    if (expected != 0xFFFFFFFFu)
                    {
                        // Equality with the definition does not show that the stream can be read,
                        // so each successful stream is also expanded again.
                        ASSERT_EQ(decode({fast.begin(), fast.begin() + expected}, window), data);
                    }
                }
            }
        }
    }
}

namespace {

// A writer whose APL buffer holds `bits` bits of `data`.
struct APL_WRITER
{
    PGMIO_JAM jam;
    std::ostringstream out;
    std::vector<unsigned char> data;

    // The writer borrows the vector's memory. The buffer size counts bytes while the index counts
    // bits, so {0x01, 0x02} with 10 bits is a buffer of 2 bytes whose last 6 bits are unused.
    APL_WRITER(std::vector<unsigned char> bytes, std::uint32_t bits, std::uint32_t mode = 4, int operation = 0)
        : data(std::move(bytes))
    {
        jam.m_data_out = &out;
        jam.m_algorithm = mode;
        jam.operation = operation;
        jam.svf_apl_buffer = data.data();
        jam.svf_apl_buffer_size = static_cast<std::uint32_t>(data.size());
        jam.svf_apl_buffer_index = bits;
    }
    // `data` is declared after `jam` and so is destroyed before it. Without this step the writer
    // would be left with a pointer to freed memory that it does not own.
    ~APL_WRITER() { jam.svf_apl_buffer = nullptr; }
    // The text after the scratch declarations.
    std::string body() const
    {
        // If the A42 declaration is not found, the whole text is returned, so that a failed
        // comparison shows what was written instead.
        const std::string s = out.str();
        const std::size_t at = s.find("BOOLEAN A42");
        return at == std::string::npos ? s : s.substr(at);
    }
};

// A character's index in the alphabet is its six-bit value, low bit first. Characters outside it,
// such as line ends, are skipped. The last character can start a further byte of zero bits: two
// characters give 12 bits and so 2 bytes where one byte was encoded.
std::vector<unsigned char> decode_six_bit(const std::string& chars)
{
    static const std::string alphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_@";
    std::vector<unsigned char> bytes;
    std::size_t bit = 0;
    for (char c : chars)
    {
        const std::size_t v = alphabet.find(c);
        if (v == std::string::npos)
            continue;
        for (int b = 0; b < 6; ++b, ++bit)
        {
            if (bit / 8 >= bytes.size())
                bytes.push_back(0);
            bytes[bit / 8] |= static_cast<unsigned char>(((v >> b) & 1u) << (bit % 8));
        }
    }
    return bytes;
}

}  // namespace

// The six-bit text, by lengths around the line of 48 bytes and the writer's block of lines:
// every character as the plain rule gives it (bits in order, six a character, the last byte's
// bits as far as a character begins) with a line end after every 64 characters.
TEST(PgmioJamArrays, SixBitTextAtEveryLineLength)
{
    static const char alphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_@";
    std::mt19937 rng(17);
    // 48 bytes are 384 bits, one full line of 64 characters, and 49152 bytes are 1024 such lines.
    // The sizes on either side catch a line end that is lost or doubled where lines or blocks
    // meet.
    for (std::size_t n : {0u, 1u, 2u, 3u, 4u, 47u, 48u, 49u, 50u, 95u, 96u, 97u, 1000u, 49151u, 49152u, 49153u, 100000u})
    {
        SCOPED_TRACE(n);
        std::vector<unsigned char> data(n);
        for (auto& b : data)
            b = static_cast<unsigned char>(rng());
        std::string expected;
        std::size_t column = 0;
        // One byte gives two characters, the second with only two bits of data. No bytes give no
        // text at all.
        for (std::size_t bit = 0; bit < 8 * n; bit += 6)
        {
            unsigned v = 0;
            for (unsigned b = 0; b < 6 && bit + b < 8 * n; ++b)
                v |= ((data[(bit + b) / 8] >> ((bit + b) % 8)) & 1u) << b;
            expected += alphabet[v];
            // The line end follows the 64th character at once, so 48 bytes end with a newline and
            // not only longer data.
            if (++column == 64)
            {
                expected += '\n';
                column = 0;
            }
        }
        std::ostringstream out;
        pgmio_stapl_write_six_bit(out, data.data(), static_cast<std::uint32_t>(n));
        ASSERT_EQ(out.str(), expected);
    }
}

TEST(PgmioJamArrays, LiteralForms)
{
    {
        // The hexadecimal digits run from the highest bit down: the bytes 0x01 and 0x02 are the
        // number 0x201, and 10 bits need three digits.
        APL_WRITER w({0x01, 0x02}, 10);
        EXPECT_TRUE(w.jam.apl_write_buffer());
        EXPECT_EQ(w.out.str(), "BOOLEAN A96[1];\nINTEGER A97 = 1;\nBOOLEAN A42[10] = $\n201;\n");
    }
    {
        // 1016 bits stay hexadecimal with compression on; 1017 bits are compressed.
        APL_WRITER w(std::vector<unsigned char>(127, 0), 1016);
        EXPECT_TRUE(w.jam.apl_write_buffer());
        EXPECT_EQ(w.body().substr(0, 24), "BOOLEAN A42[1016] = $\n00");
        EXPECT_EQ(w.body().substr(w.body().size() - 3), "0;\n");
    }
    {
        std::vector<unsigned char> zeros(128, 0);
        // 1017 bits take 128 bytes with a single bit used in the last one. The stream carries
        // whole bytes, so decoding gives back all 128.
        APL_WRITER w(zeros, 1017);
        EXPECT_TRUE(w.jam.apl_write_buffer());
        const std::string body = w.body();
        ASSERT_EQ(body.substr(0, 22), "BOOLEAN A42[1017] = @\n");
        EXPECT_EQ(body.substr(body.size() - 3), ";\n\n");
        // 22 characters of declaration in front and the ending \";\" with two newlines are cut
        // off, 25 in all, leaving the six-bit text.
        EXPECT_EQ(decode(decode_six_bit(body.substr(22, body.size() - 25)), 8191), zeros);
    }
    {
        // Data that does not compress falls back to "$" ended by an empty line; so does
        // everything with compression off.
        std::vector<unsigned char> random(200);
        std::mt19937 rng(5);
        for (auto& b : random)
            b = static_cast<unsigned char>(rng());
        APL_WRITER w(random, 1600);
        EXPECT_TRUE(w.jam.apl_write_buffer());
        EXPECT_EQ(w.body().substr(0, 22), "BOOLEAN A42[1600] = $\n");
        EXPECT_EQ(w.body().substr(w.body().size() - 3), ";\n\n");
        APL_WRITER plain(std::vector<unsigned char>(200, 0), 1600);
        plain.jam.gen_cmp_file(false);
        EXPECT_TRUE(plain.jam.apl_write_buffer());
        EXPECT_EQ(plain.body().substr(0, 22), "BOOLEAN A42[1600] = $\n");
        // 1600 bits: a newline after each 256 bits.
        const std::string body = plain.body();
        // One newline follows the \"$\", six follow the full groups of 256 bits (6 * 256 = 1536 of
        // 1600), and two end the declaration.
        EXPECT_EQ(std::count(body.begin(), body.end(), '\n'), 1 + 6 + 2);
    }
    {
        // In ISC mode the compressed literal opens with \"ACA\" in place of \"@\".
        APL_WRITER w(std::vector<unsigned char>(256, 0), 2048);
        w.jam.conversion_mode = SVF_ISC;
        EXPECT_TRUE(w.jam.apl_write_buffer());
        EXPECT_EQ(w.body().substr(0, 24), "BOOLEAN A42[2048] = ACA\n");
    }
}

// With the blank-check setting the array keeps its name and size but gets no value, and the
// scratch declarations in front stay as they are.
TEST(PgmioJamArrays, DeclarationOnlyFiles)
{
    APL_WRITER w({0xFF}, 8);
    w.jam.set_blank_check_only_file(true);
    EXPECT_TRUE(w.jam.apl_write_buffer());
    EXPECT_EQ(w.out.str(), "BOOLEAN A96[1];\nINTEGER A97 = 1;\nBOOLEAN A42[8];\n");
}

// The array number depends on mode, operation and flags, and a combination can have a number of
// its own: in mode 128 LF_SECTOR alone gives 130, LF_PAGE_MAP alone 116 and both together 129. An
// added flag therefore must not be caught by the branch of a single one.
TEST(PgmioJamArrays, ArrayNumbers)
{
    struct ROW
    {
        std::uint32_t mode;
        int operation;
        std::vector<PGMIO_JAM::LOADER_FLAG> flags;
        std::uint32_t quad;
        unsigned number;
    };
    using J = PGMIO_JAM;
    const ROW rows[] = {
        {1, 0, {}, 0, 21},     {1, 3, {}, 0, 22},     {2, 0, {}, 0, 23},     {2, 9, {}, 0, 24},
        {4, 5, {}, 0, 93},     {4, 0, {}, 0, 42},     {8, 8, {}, 0, 98},     {8, 0, {}, 0, 50},
        {16, 3, {}, 0, 53},    {32, 0, {}, 0, 62},    {32, 3, {}, 0, 63},    {64, 8, {}, 0, 106},
        {64, 6, {}, 0, 99},    {64, 0, {}, 0, 100},   {1024, 8, {}, 0, 173}, {1024, 0, {}, 0, 172},
        {2048, 2, {}, 0, 176}, {2048, 0, {}, 0, 177}, {2048, 3, {}, 0, 178}, {256, 1, {}, 0, 108},
        {256, 2, {}, 0, 110},
        {128, 0, {J::LF_SECTOR, J::LF_PAGE_MAP}, 0, 129}, {128, 0, {J::LF_SECTOR}, 0, 130},
        {128, 0, {J::LF_PAGE_MAP}, 0, 116}, {128, 0, {J::LF_ENHANCED}, 0, 122}, {128, 0, {}, 0, 103},
        {128, 9, {J::LF_4BYTE_ADDRESS}, 0, 138}, {128, 9, {J::LF_SECTOR, J::LF_SECTOR_ERASE}, 0, 128},
        {128, 9, {J::LF_SECTOR, J::LF_SECTOR_MAP}, 0, 127}, {128, 3, {J::LF_CRC, J::LF_RAW_DATA}, 0, 117},
        {128, 3, {J::LF_RAW_DATA}, 0, 118}, {128, 3, {J::LF_VERIFY_ADDRESS}, 0, 123}, {128, 3, {}, 0, 104},
        {512, 0, {J::LF_BYPASS_PAGE}, 0, 124}, {512, 3, {}, 0, 114}, {512, 0, {}, 0, 112},
        {512, 3, {J::LF_QUAD_IO}, 1, 131}, {512, 3, {J::LF_QUAD_IO}, 2, 132}, {512, 3, {J::LF_QUAD_IO}, 4, 133},
        {512, 0, {J::LF_QUAD_IO, J::LF_QUAD_IO_PAGE_ADDRESS}, 0, 134}, {512, 0, {J::LF_QUAD_IO}, 0, 137},
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(std::to_string(row.mode) + "/" + std::to_string(row.operation) + " -> " +
                     std::to_string(row.number));
        // A new writer for each row, because flags set for one row would otherwise still hold in
        // the next.
        PGMIO_JAM jam;
        jam.m_algorithm = row.mode;
        jam.operation = row.operation;
        jam.m_quad_io_count = row.quad;
        for (auto f : row.flags)
            jam.m_loader_flags[f] = true;
        EXPECT_EQ(jam.get_apl_array_number(), row.number);
    }
    // One writer is used for the four failing cases, each setting what it needs: a mode outside
    // the table, an operation mode 256 does not accept, mode 128 with operation 9 but no flag, and
    // a quad count other than 1, 2 or 4.
    PGMIO_JAM jam;
    jam.m_algorithm = 3;
    EXPECT_FATAL_INTERNAL_ERROR(jam.get_apl_array_number(), "Unsupported mode", "PGMIO");
    jam.m_algorithm = 256;
    jam.operation = 0;
    EXPECT_FATAL_INTERNAL_ERROR(jam.get_apl_array_number(), "this->operation == SVF_PROGRAM_KEY", "PGMIO");
    jam.m_algorithm = 128;
    jam.operation = 9;
    EXPECT_FATAL_INTERNAL_ERROR(jam.get_apl_array_number(), "Invalid JAM Array Number", "PGMIO");
    jam.m_algorithm = 512;
    jam.operation = 3;
    jam.m_loader_flags[PGMIO_JAM::LF_QUAD_IO] = true;
    jam.m_quad_io_count = 3;
    EXPECT_FATAL_INTERNAL_ERROR(jam.get_apl_array_number(), "Invalid Quad IO Flash count", "PGMIO");
}

TEST(PgmioJamDefaults, WriterState)
{
    PGMIO_JAM jam;
    EXPECT_EQ(jam.get_page1_addr(), 0xFFFFFFFFul);
    EXPECT_TRUE(jam.is_cmp_file());
    // The 13 characters contain a zero byte after \"base.pof\", and the stored name must end
    // there, at 8 characters. The second argument false selects the local update, so the remote
    // query answers false.
    jam.set_rmt_upd_file(std::string("base.pof\0tail", 13), false);
    EXPECT_FALSE(jam.is_rmt_upd_file());
    EXPECT_TRUE(jam.is_local_upd_file());
    EXPECT_EQ(jam.get_old_rmt_base_file(), "base.pof");
    PGMIO_JAM copy;
    // Assignment must carry over the file name and the update kind, as the two checks on the copy
    // show.
    copy = jam;
    EXPECT_EQ(copy.get_old_rmt_base_file(), "base.pof");
    EXPECT_TRUE(copy.is_local_upd_file());
}

namespace {

// Runs one template text through the composer with a new engine, so no state passes between calls.
// Output written before a fault is still returned; `ok` alone tells whether the text was accepted.
std::string filter(PGMIO_JAM& jam, const std::string& text, int kinds, bool* ok)
{
    std::istringstream in(text);
    std::ostringstream out;
    PGMIO_JTAG_UNI_ENGINE engine;
    *ok = jam.jam2_filter(kinds, &engine, in, out);
    return out.str();
}

}  // namespace

TEST(PgmioJamCompose, ConditionsAndNesting)
{
    struct ROW
    {
        const char* text;
        int kinds;
        const char* expected;
    };
    // `kinds` is a bit set with one bit for each condition word: 0x1 is QEV7000, 0x4 QEV7000AE,
    // 0x10 PLOV and 0x2000 EKG. A null `expected` means that the text must be refused. #ERROR
    // counts only where lines are kept, so the same directive passes inside a dropped block.
    const ROW rows[] = {
        {"a\n#IF QEV7000\nb\n#ELSE\nc\n#ENDIF\nd\n", 0x1, "a\nb\nd\n"},
        {"a\n#IF QEV7000\nb\n#ELSE\nc\n#ENDIF\nd\n", 0x4, "a\nc\nd\n"},
        {"#IF QEV7000 || QEV7000AE\nx\n#ENDIF\n#IF QEV9000\ny\n#ENDIF\n", 0x5, "x\n"},
        // An "#ELSE" inside a dropped block keeps the inner block dropped.
        {"#IF PLOV\n#IF ZPD\nin\n#ELSE\nelse\n#ENDIF\n#ENDIF\nafter\n", 0x8, "after\n"},
        {"#IF PLOV\n#IF ZPD\nin\n#ELSE\nelse\n#ENDIF\n#ENDIF\n", 0x10, "else\n"},
        // CHIPTEST replaces what the earlier words gave.
        {"#IF QEV7000 || CHIPTEST\nx\n#ENDIF\n", 0x1, ""},
        {"#IF CHIPTEST || QEV7000\nx\n#ENDIF\n", 0x1, "x\n"},
        {"#IF   UNI_ENGINE_ACT_CONFIGURE\nx\n#ENDIF\n#IF (EKG)\ny\n#ENDIF\n", 0x2000, "y\n"},
        {"#ERROR inside a dropped block\n#IF SFL\n#ERROR no\n#ENDIF\n", 0, nullptr},
        {"#IF SFL\n#ERROR no\n#ENDIF\nkept\n", 0, "kept\n"},
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.text);
        PGMIO_JAM jam;
        MSG_TEST_CAPTURE capture;
        bool ok = false;
        const std::string out = filter(jam, row.text, row.kinds, &ok);
        if (row.expected == nullptr)
        {
            EXPECT_FALSE(ok);
            continue;
        }
        EXPECT_TRUE(ok);
        EXPECT_EQ(out, row.expected);
    }
}

// With the switch on, CHIPTEST holds although no kind bit is set, so the line under \"ZPD ||
// CHIPTEST\" is kept.
TEST(PgmioJamCompose, ChiptestSwitchOn)
{
    cfg_set_on("pgmio_chiptest", true);
    PGMIO_JAM jam;
    bool ok = false;
    EXPECT_EQ(filter(jam, "#IF ZPD || CHIPTEST\nx\n#ENDIF\n", 0, &ok), "x\n");
    EXPECT_TRUE(ok);
    // The switch is global to the test program and has to be cleared, or later tests would see
    // CHIPTEST as true.
    cfg_test_clear_override("pgmio_chiptest");
}

// Each text has one fault, and each must give exactly one user error and no internal error, since
// a bad template is an input problem.
TEST(PgmioJamCompose, TemplateFaultsFailWithAMessage)
{
    const char* faults[] = {
        "#ELSE\n",
        "#ENDIF\n",
        "#IF PLOV\nx\n",
        "#ERROR stop here\n",
        "#GENERATE\n",
        "#GENERATE NOSUCH\n",
        "#INCLUDE other\n",
        "#IF NOSUCH\n#ENDIF\n",
        "#IF ||\n#ENDIF\n",
        "#IF PLOV ||\n#ENDIF\n",
        "#IF\n#ENDIF\n",
    };
    for (const char* text : faults)
    {
        SCOPED_TRACE(text);
        MSG_TEST_CAPTURE capture;
        PGMIO_JAM jam;
        bool ok = true;
        // 0x10 makes PLOV true, so the unclosed \"#IF PLOV\" is an open block whose lines are kept
        // when the text ends.
        filter(jam, text, 0x10, &ok);
        EXPECT_FALSE(ok);
        EXPECT_EQ(msg_test_count(MSG_TEST_ERROR), 1u);
        EXPECT_EQ(msg_test_count(MSG_TEST_INTERNAL_ERROR), 0u);
    }
}

TEST(PgmioJamCompose, LongLinesAreKeptWhole)
{
    const std::string line = "'" + std::string(5000, 'x');
    PGMIO_JAM jam;
    bool ok = false;
    EXPECT_EQ(filter(jam, line + "\n", 0, &ok), line + "\n");
    EXPECT_TRUE(ok);
}

// A brannow data line in a writer without devices: the program and verify arrays hold their
// 32 leading zero bits and no block.
TEST(PgmioJamCompose, BrannowDataWithoutDevicesWritesItsLeadingBits)
{
    MSG_TEST_CAPTURE capture;
    PGMIO_JAM jam;
    bool ok = false;
    // The mask sets the 17 low bits except 0x10, so PLOV is off and the other kinds are on.
    const std::string out = filter(jam, "#GENERATE EPV\n", 0x1FFFF & ~0x10, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(msg_test_count(MSG_TEST_INTERNAL_ERROR), 0u);
    std::size_t arrays = 0;
    // Each \"[32]\" is the size of one declared array. The search resumes one character after the
    // last hit, so it cannot find the same one twice.
    for (std::size_t at = out.find("[32]"); at != std::string::npos; at = out.find("[32]", at + 1))
        ++arrays;
    EXPECT_EQ(arrays, 2u) << out;
}

namespace {

// Gives the composer a folder whose jam2.jam holds the test's text. The folder setting is global,
// so the destructor resets it, and that happens before the member folder is destroyed. One object
// at a time should be alive.
struct TEMPLATE_DIR
{
    TEST_FOLDER folder{"jam_tpl_"};
    explicit TEMPLATE_DIR(const std::string& text)
    {
        test_write_file(folder.file("jam2.jam"), text);
        pgmio_jam_set_template_dir(folder.path());
    }
    ~TEMPLATE_DIR() { pgmio_jam_set_template_dir(""); }
};

// A small program that compiles with or without the PLOV block. It takes in a generated part, a
// condition and plain lines, so a composed file shows all three at work.
const char JAM_PROGRAM[] =
    "#GENERATE LEGAL\n"
    "NOTE \"JAM_VERSION\" \"2.0\";\n"
    "ACTION PROGRAM = DO_IT;\n"
    "DATA GLOBAL_DATA;\n"
    "#IF PLOV\n"
    "BOOLEAN V9 = 1;\n"
    "#ENDIF\n"
    "ENDDATA;\n"
    "PROCEDURE DO_IT USES GLOBAL_DATA;\n"
    "EXIT 0;\n"
    "ENDPROC;\n";

}  // namespace

TEST(PgmioJamCompose, FileEndsWithItsCrcAndCompiles)
{
    cfg_set_on("pgmio_regtest", true);
    TEMPLATE_DIR dir(JAM_PROGRAM);
    TEST_FOLDER out("jam_out_");
    PGMIO_JAM jam;
    jam.m_file_name = out.file("chain.jam");
    ASSERT_TRUE(jam.jam2_create_file(0x10, nullptr));
    const std::string text = test_read_file<std::string>(jam.m_file_name);
    // The CRC line is the last one, so the search runs from the end. The sum covers the text in
    // front of it and not the line itself.
    const std::size_t crc_at = text.rfind("CRC ");
    ASSERT_NE(crc_at, std::string::npos);
    const std::string body = text.substr(0, crc_at);
    EXPECT_EQ(body.substr(0, 29), "NOTE \"JAM_VERSION\" \"2.0\";\nACT");  // no legal text in regtest
    EXPECT_NE(body.find("BOOLEAN V9 = 1;\n"), std::string::npos);
    char expected[16];
    std::snprintf(expected, sizeof expected, "CRC %04X;\n",
                  jbc_crc16(reinterpret_cast<const unsigned char*>(body.data()), body.size()));
    EXPECT_EQ(text.substr(crc_at), expected);
    std::vector<unsigned char> bytes;
    std::string message;
    EXPECT_EQ(jbc2_test_compile_text(text, &bytes, &message), 0) << message;
    // The folder holds the target and nothing else, so a successful write leaves no temporary file
    // beside it.
    EXPECT_EQ(out.names(), std::vector<std::string>{"chain.jam"});
}

// Three failures at different stages, no template, a fault part way through and an internal error,
// must each leave the earlier content \"old\" and no additional file. Composing straight into the
// target would break this.
TEST(PgmioJamCompose, FailuresLeaveTheTargetAlone)
{
    TEST_FOLDER out("jam_out_");
    const std::string target = out.file("chain.jam");
    test_write_file(target, std::string("old"));
    {
        // No template.
        TEST_FOLDER empty("jam_tpl_");
        // An empty folder stands in for an installation without the template, and the error must
        // name the full path that was tried.
        pgmio_jam_set_template_dir(empty.path());
        MSG_TEST_CAPTURE capture;
        PGMIO_JAM jam;
        jam.m_file_name = target;
        EXPECT_FALSE(jam.jam2_create_file(0, nullptr));
        ASSERT_EQ(msg_test_count(MSG_TEST_ERROR), 1u);
        EXPECT_NE(msg_test_get_messages()[0].text.find(empty.file("jam2.jam")), std::string::npos);
        pgmio_jam_set_template_dir("");
    }
    {
        // A template fault half way.
        TEMPLATE_DIR dir("NOTE \"A\" \"B\";\n#IF PLOV\n");
        MSG_TEST_CAPTURE capture;
        PGMIO_JAM jam;
        jam.m_file_name = target;
        EXPECT_FALSE(jam.jam2_create_file(0x10, nullptr));
        EXPECT_EQ(msg_test_count(MSG_TEST_ERROR), 1u);
    }
    {
        // An internal error in a family generator stops the composition.
        TEMPLATE_DIR dir("#GENERATE QUILLSTOKE_EKP \r\n");
        MSG_TEST_CAPTURE capture;
        PGMIO_JAM jam;
        jam.m_file_name = target;
        EXPECT_FATAL_INTERNAL_ERROR(jam.jam2_create_file(0, nullptr), "active_count > 0", "PGMIO");
    }
    EXPECT_EQ(test_read_file<std::string>(target), "old");
    EXPECT_EQ(out.names(), std::vector<std::string>{"chain.jam"});
}

// The positions cover aligned and unaligned starts on either side, and the lengths go from nothing
// to many bytes. The farthest read ends at bit 13 + 300 = 313, within the 512 bits of the buffers.
TEST(PgmioJamEngine, CopyBitsMatchesABitLoop)
{
    std::mt19937 rng(11);
    std::vector<char> source(64);
    for (auto& c : source)
        c = static_cast<char>(rng());
    for (unsigned long src_pos : {0ul, 3ul, 8ul, 13ul})
    {
        for (unsigned long dst_pos : {0ul, 1ul, 7ul, 16ul})
        {
            for (unsigned long n : {0ul, 1ul, 9ul, 64ul, 300ul})
            {
                SCOPED_TRACE(std::to_string(src_pos) + "/" + std::to_string(dst_pos) + "/" + std::to_string(n));
                // Filling the target with 0x5A lets the comparison notice a change to bits before
                // or after the copied range.
                std::vector<char> dst(64, static_cast<char>(0x5A));
                std::vector<char> expected = dst;
                for (unsigned long i = 0; i < n; ++i)
                {
                    const unsigned long s = src_pos + i;
                    const unsigned long d = dst_pos + i;
                    const int bit = (source[s / 8] >> (s % 8)) & 1;
                    // The target bit is cleared before the new one is set, since a plain OR could
                    // not write a 0 over the 1 bits of 0x5A.
                    expected[d / 8] = static_cast<char>((expected[d / 8] & ~(1 << (d % 8))) | (bit << (d % 8)));
                }
                unsigned long sp = src_pos;
                unsigned long dp = dst_pos;
                // Both positions are passed by address and move on by n, so successive calls can
                // append without the caller counting.
                EXPECT_EQ(PGMIO_JTAG_UNI_ENGINE::copy_bits(dst.data(), &dp, source.data(), &sp, n), n);
                EXPECT_EQ(sp, src_pos + n);
                EXPECT_EQ(dp, dst_pos + n);
                EXPECT_EQ(dst, expected);
            }
        }
    }
}

TEST(PgmioJamEngine, ApiTemplateFilter)
{
    PGMIO_JTAG_UNI_ENGINE engine;
    // The name given twice must be kept once, at its first place, or its procedures would be
    // written twice.
    const std::vector<std::string> apis = {"SEND_PACKET", "ACCESS_DR", "SEND_PACKET"};
    engine.add_apis(&apis);
    EXPECT_EQ(engine.get_apis(), (std::vector<std::string>{"SEND_PACKET", "ACCESS_DR"}));
    // Lines outside a block are dropped, data blocks go to the first stream and procedure blocks
    // to the second. The #JSTR line appears in neither, and the block of an API that was not added
    // is left out.
    std::istringstream in("dropped\n"
                          "#IF USE_UNI_API_DATA_ACCESS_DR\n"
                          "BOOLEAN X1[8];\n"
                          "#ENDIF\n"
                          "#JSTR J46\n"
                          "#IF USE_UNI_API_NONE || USE_UNI_COMMON_API\n"
                          "PROC\n"
                          "#ENDIF\n"
                          "#IF USE_UNI_API_SCAN_COMMAND\n"
                          "not used\n"
                          "#ENDIF\n");
    std::ostringstream data;
    std::ostringstream procedures;
    EXPECT_TRUE(engine.jam2_filter_api(in, data, procedures));
    EXPECT_EQ(data.str(), "BOOLEAN X1[8];\n");
    EXPECT_EQ(procedures.str(), "PROC\n");
    EXPECT_EQ(PGMIO_JTAG_UNI_ENGINE::find_api_jstr("SEND_PACKET"), "J46");
    std::istringstream bad("#ELSE\n");
    EXPECT_FALSE(engine.jam2_filter_api(bad, data, procedures));
}

// Starting from a null buffer, growth must keep the four old bytes and clear the new ones. A
// smaller request is accepted but changes nothing, so the length stays 8. The caller owns the
// buffer and frees it with delete[].
TEST(PgmioJamEngine, BufferGrowthKeepsContent)
{
    char* buffer = nullptr;
    unsigned length = 0;
    ASSERT_TRUE(PGMIO_JTAG_UNI_ENGINE::jam2_apl_alloc_buffer(&buffer, &length, 4));
    std::memcpy(buffer, "abcd", 4);
    ASSERT_TRUE(PGMIO_JTAG_UNI_ENGINE::jam2_apl_alloc_buffer(&buffer, &length, 8));
    EXPECT_EQ(length, 8u);
    EXPECT_EQ(std::string(buffer, 8), std::string("abcd\0\0\0\0", 8));
    EXPECT_TRUE(PGMIO_JTAG_UNI_ENGINE::jam2_apl_alloc_buffer(&buffer, &length, 2));
    EXPECT_EQ(length, 8u);
    delete[] buffer;
}

namespace {

// One device's constant data for register lengths.
struct REGISTER_DEVICE
{
    // The lengths differ from one another, so the number returned by a lookup shows which constant
    // was read, and none of them equals the 1 of a bypassed device.
    PGMIO_DEVICE_CONSTANTS constants{8, 0, false, true, 0, 0, 3, 40, 5, 6, 70, 8, 9, 10, 11, nullptr};
    PGMIO_PCF_FILE_INFO file_info;
    std::vector<PGMIO_PCF_FILE_INFO*> tree{&file_info};
    PGMIO_PCF_INFO info;

    explicit REGISTER_DEVICE(std::uint32_t n_columns)
    {
        file_info.set_device_constants(&constants);
        info.set_tree(&tree);
        info.set_obj_loaded(true);
        auto* mapped = new PGMIO_PCF_MAPPED_DATA(&file_info);
        mapped->m_n_columns = n_columns;
        mapped->m_columns.resize(n_columns);
        // Column 1 alone gets data. The others exist but are empty, which lets a test tell an
        // empty column from one past the end.
        if (n_columns > 1)
            mapped->m_columns[1].data.assign(4, 0);
        info.get_mapped_tree()->push_back(mapped);
    }
};

}  // namespace

TEST(PgmioPcfData, RegisterLengths)
{
    REGISTER_DEVICE device(3);
    PGMIO_PCF_INFO* infos[1] = {&device.info};
    PGMIO_JAM jam;
    jam.m_n_devices = 1;
    jam.m_pcf_info = infos;
    struct ROW
    {
        std::uint32_t mode;
        int column;
        int kind;
        unsigned length;
    };
    // Column -1 asks for the length without looking at a column. A device that takes no part
    // counts as 1, the length of the JTAG bypass register; kinds 8 and 10 give 1 as well.
    const ROW rows[] = {
        {8, -1, 0, 70}, {8, -1, 1, 40}, {8, -1, 2, 3},  {8, -1, 3, 10}, {8, -1, 4, 11}, {8, -1, 5, 5},
        {8, -1, 6, 6},  {8, -1, 7, 8},  {8, -1, 8, 1},  {8, -1, 9, 9},  {8, -1, 10, 1},
        {8, 1, 1, 40},  // a column with data
        {8, 0, 1, 1},   // a column without data
        {8, 3, 1, 1},   // past the column count
        {4, -1, 1, 1},  // the configuration mode bypasses every device
        {1, -1, 1, 1},  // a mode the device's constants do not hold
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(std::to_string(row.mode) + "/" + std::to_string(row.column) + "/" + std::to_string(row.kind));
        jam.m_algorithm = row.mode;
        EXPECT_EQ(jam.get_register_length(0, row.column, row.kind), row.length);
    }
    jam.m_algorithm = 8;
    EXPECT_EQ(jam.get_register_length(1, -1, 1), 1u);  // no such device
    // Column 0 is empty and gave 1 in the table above. An erase does not depend on data, so the
    // same column now gives the full 40.
    jam.m_erase_op = true;                             // every column takes part
    EXPECT_EQ(jam.get_register_length(0, 0, 1), 40u);
    jam.m_erase_op = false;
    // The security operation on the same empty column gives 1 until the device has its security
    // setting, and then 40.
    jam.m_security_op = true;  // and the device must carry object security
    EXPECT_EQ(jam.get_register_length(0, 0, 1), 1u);
    device.info.set_obj_security(1);
    EXPECT_EQ(jam.get_register_length(0, 0, 1), 40u);
    // `infos` is a local array, so the writer must not hold it any longer when it is destroyed.
    jam.m_pcf_info = nullptr;
}

// The argument is the column handled last. Column 0 opens a block, 5 after 3 leaves a gap and
// opens another, and 5 after 4 carries on with the current one.
TEST(PgmioPcfData, BrannowNewBlock)
{
    PGMIO_JAM jam;
    jam.m_column = 0;
    EXPECT_TRUE(jam.brannow_needs_new_block(-1));
    jam.m_column = 5;
    EXPECT_TRUE(jam.brannow_needs_new_block(3));
    EXPECT_FALSE(jam.brannow_needs_new_block(4));  // consecutive, no brannow device
}

// ---- The output driver ----
#include "gen_test.h"
#include "pgmio_jtag_info.h"
#include "scripted_catalogue.h"
#include "zur_uroice_provider.h"

namespace {

// `chain` holds plain pointers to the elements in `owned`, and these refer to devices from the
// catalogue. The catalogue is declared first, so it is destroyed after the elements. Separate
// output and temporary folders let a test check each for leftovers.
struct DRIVER_FIXTURE
{
    SCRIPTED_CATALOGUE catalogue;
    TEMPLATE_DIR templates{JAM_PROGRAM};
    TEST_FOLDER out{"jam_out_"};
    TEST_FOLDER temp{"jam_tmp_"};
    std::vector<std::unique_ptr<PGM_CHAIN_ELEMENT>> owned;
    std::vector<PGM_CHAIN_ELEMENT*> chain;

    DRIVER_FIXTURE()
    {
        cfg_set_on("pgmio_regtest", true);
        gen_test_set_temp_path(temp.path());
    }
    ~DRIVER_FIXTURE()
    {
        cfg_test_clear_overrides();
        gen_test_set_temp_path("");
    }

    // A family below 0 gives an element without a device; `read` false leaves the file unread
    // (no image).
    void add(const std::string& name, int family, const std::string& file, bool read = true)
    {
        // The element is made by its default constructor, so it has no device and reaches the
        // writer as such.
        if (family < 0)
        {
            owned.push_back(std::make_unique<PGM_CHAIN_ELEMENT>());
            chain.push_back(owned.back().get());
            return;
        }
        add(catalogue.add(name, static_cast<DEV_FAMILY_ENUM>(family), DEV_DEVICE_ENUM(1)), file, read);
    }
    // An element of a device made elsewhere; the device gets its JTAG data here, and a file it
    // names is taken as read (its constant tree loaded).
    PGM_CHAIN_ELEMENT* add(const ZUR_UROICE* device, const std::string& file, bool read = true)
    {
        // The values given here come back in the golden texts: 10 as the entry of A25 for each
        // device, and 0x020B10DD as the IDCODE note and, in decimal, as 34279645 in A61.
        ZUR_UROICE_FACTORY::set_jtag_info(const_cast<ZUR_UROICE*>(device), new PGM_JTAG_INFO(10, 0x020B10DD, 0x0FFFFFFF, 1, 3, 0));
        owned.push_back(std::make_unique<PGM_CHAIN_ELEMENT>(device));
        if (!file.empty())
        {
            owned.back()->set_path(FIO_PATH(file));
            // No file is read from disk. Setting this flag is what makes the element count as
            // read; without it the driver reports that the device index is not associated.
            if (read)
                owned.back()->get_pcf_info()->set_obj_loaded(true);
        }
        chain.push_back(owned.back().get());
        return owned.back().get();
    }
};

}  // namespace

// The extension picks the format, and upper case in the input's \".POF\" is accepted. The element
// with an empty file name takes part as a bypassed device and is no error.
TEST(PgmioJamDriver, WritesTextAndByteCode)
{
    DRIVER_FIXTURE f;
    f.add("DEV_A", 12, "/designs/top.POF");
    f.add("DEV_B", 12, "");
    for (const char* name : {"chain.jam", "chain.jbc", "packed.jam.gz"})
    {
        SCOPED_TRACE(name);
        MSG_TEST_CAPTURE capture;
        PGMIO_JAM jam;
        ASSERT_TRUE(jam.create_output_file(&f.chain, FIO_PATH(f.out.file(name)), false));
        EXPECT_EQ(msg_test_count(MSG_TEST_INFO), 1u);
        EXPECT_EQ(msg_test_count(MSG_TEST_ERROR), 0u);
        EXPECT_EQ(jam.m_pcf_info, nullptr);  // per-write arrays freed
        EXPECT_EQ(jam.m_file_name, f.out.file(name));
    }
    EXPECT_EQ(f.out.names(), (std::vector<std::string>{"chain.jam", "chain.jbc", "packed.jam.gz"}));
    EXPECT_TRUE(f.temp.names().empty());
    const std::string text = test_read_file<std::string>(f.out.file("chain.jam"));
    std::vector<unsigned char> bytes;
    EXPECT_EQ(jbc2_test_compile_text(text, &bytes, nullptr), 0);
    // The byte code file must equal the compiled text file, so both forms come from the same
    // composed program.
    EXPECT_EQ(test_read_file<std::vector<unsigned char>>(f.out.file("chain.jbc")), bytes);
    {
        MSG_TEST_CAPTURE capture;
        PGMIO_JAM jam;
        // With the last argument true the file is written as before, but the closing info message
        // is left out.
        EXPECT_TRUE(jam.create_output_file(&f.chain, FIO_PATH(f.out.file("quiet.jam")), true));
        EXPECT_EQ(msg_test_count(MSG_TEST_INFO), 0u);
    }
}

// A check that fails must post exactly one error, even where two inputs are wrong as in the first
// row, and must leave no output, no temporary file and no array held by the writer. The device
// index in the messages counts from 1.
TEST(PgmioJamDriver, InputChecks)
{
    struct DEVICE
    {
        int family;  // below 0: no device
        std::string file;
        bool read = true;
    };
    struct ROW
    {
        std::vector<DEVICE> devices;
        const char* output;
        const char* message_holds;  // in the one error posted
    };
    const ROW rows[] = {
        {{{12, "/d/a.rbf"}, {12, "/d/b.bad"}}, "c.jam", "/d/a.rbf"},
        {{{12, "/d/a.pof"}}, "c.svf", "c.svf"},
        {{{12, "/d/a.pof"}}, "c", "/c"},
        {{{12, ""}, {12, ""}}, "c.jam", "No programming file"},
        {{{29, "/d/a.pof"}}, "c.jam", "PLOV 6000"},
        {{{40, ""}, {12, "/d/a.pof"}}, "c.jam", "DEV_0"},
        {{{12, "/d/a.pof"}, {12, "/d/b.pof"}}, "c.isc", "generate isc file"},
        // A file never read gives no data to write; nor does an element without a device.
        {{{12, "/d/a.pof", false}}, "c.jam", "Device index 1 is not associated"},
        {{{12, "/d/a.pof"}, {12, "/d/b.sof", false}}, "c.jbc", "Device index 2 is not associated"},
        {{{12, "/d/a.pof"}, {-1, ""}}, "c.jam", "Device index 2 is not associated"},
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.output + std::string(" ") + row.message_holds);
        DRIVER_FIXTURE f;
        for (std::size_t i = 0; i < row.devices.size(); ++i)
            f.add("DEV_" + std::to_string(i), row.devices[i].family, row.devices[i].file, row.devices[i].read);
        MSG_TEST_CAPTURE capture;
        PGMIO_JAM jam;
        EXPECT_FALSE(jam.create_output_file(&f.chain, FIO_PATH(f.out.file(row.output)), false));
        ASSERT_EQ(msg_test_count(MSG_TEST_ERROR), 1u);
        EXPECT_NE(msg_test_get_messages()[0].text.find(row.message_holds), std::string::npos)
            << msg_test_get_messages()[0].text;
        EXPECT_EQ(msg_test_count(MSG_TEST_INTERNAL_ERROR), 0u);
        EXPECT_TRUE(f.out.names().empty());
        EXPECT_TRUE(f.temp.names().empty());
        EXPECT_EQ(jam.m_pcf_info, nullptr);
    }
    {
        // No chain at all.
        DRIVER_FIXTURE f;
        MSG_TEST_CAPTURE capture;
        PGMIO_JAM jam;
        EXPECT_FALSE(jam.create_output_file(nullptr, FIO_PATH(f.out.file("c.jam")), false));
        // Besides the count, the number 210000 is checked, which tells this message from the
        // others.
        EXPECT_EQ(msg_test_count(MSG_TEST_ERROR, 210000), 1u);
        EXPECT_TRUE(f.out.names().empty());
    }
}

TEST(PgmioJamDriver, FailedCompositionLeavesNothing)
{
    DRIVER_FIXTURE f;
    // Replaces the template that the fixture wrote with an unclosed block, so the input checks
    // pass and the failure comes from the composition.
    test_write_file(f.templates.folder.file("jam2.jam"), std::string("#IF PLOV\n"));
    f.add("DEV_A", 12, "/designs/top.pof");
    for (const char* name : {"chain.jam", "chain.jbc"})
    {
        SCOPED_TRACE(name);
        MSG_TEST_CAPTURE capture;
        PGMIO_JAM jam;
        EXPECT_FALSE(jam.create_output_file(&f.chain, FIO_PATH(f.out.file(name)), false));
        EXPECT_EQ(msg_test_count(MSG_TEST_INFO), 0u);
    }
    EXPECT_TRUE(f.out.names().empty());
    EXPECT_TRUE(f.temp.names().empty());
}

// The text has no directive, so it composes, and the failure comes later, when it is compiled. The
// target may therefore be replaced only after a successful compilation.
TEST(PgmioJamDriver, ByteCodeThatDoesNotCompileKeepsTheOldTarget)
{
    DRIVER_FIXTURE f;
    test_write_file(f.templates.folder.file("jam2.jam"), std::string("NOT A STATEMENT\n"));
    f.add("DEV_A", 12, "/designs/top.pof");
    test_write_file(f.out.file("chain.jbc"), std::string("old"));
    MSG_TEST_CAPTURE capture;
    PGMIO_JAM jam;
    EXPECT_FALSE(jam.create_output_file(&f.chain, FIO_PATH(f.out.file("chain.jbc")), false));
    ASSERT_EQ(msg_test_count(MSG_TEST_ERROR), 1u);
    EXPECT_NE(msg_test_get_messages()[0].text.find(f.out.file("chain.jbc")), std::string::npos);
    EXPECT_EQ(test_read_file<std::string>(f.out.file("chain.jbc")), "old");
    EXPECT_EQ(f.out.names(), std::vector<std::string>{"chain.jbc"});
    EXPECT_TRUE(f.temp.names().empty());
}

// Compressed arrays and text rules checked by a python reader written from the formats: each
// data set is declared compressed (C<n>) and in hexadecimal (H<n>); the file must expand,
// follow the text rules, carry its CRC and compile.
TEST(PgmioJamIndependentCheck, ArraysAndTextRules)
{
    if (!outside_tool_installed(OUTSIDE_TOOL::PYTHON3, "the file is not read by the independent reader"))
        return;
    std::mt19937 rng(9);
    std::vector<std::vector<unsigned char>> sets;
    sets.push_back(std::vector<unsigned char>(4096, 0));
    sets.push_back(frames(20000, 4));
    // The smallest set has 128 bytes, 1022 bits after the cut below. That is above the 1016 bits
    // up to which an array stays hexadecimal, so compression is tried for each set.
    for (std::size_t size : {128u, 300u, 8190u, 8191u, 8193u, 16500u})
    {
        std::vector<unsigned char> data(size);
        for (std::size_t i = 0; i < size; ++i)
            data[i] = (i % 97 < 60) ? 0 : static_cast<unsigned char>(rng() % 4);
        sets.push_back(data);
    }
    std::ostringstream text;
    text << "NOTE \"JAM_VERSION\" \"2.0\";\nACTION RUN = P1;\nDATA D1;\n";
    for (std::size_t i = 0; i < sets.size(); ++i)
    {
        // Up to two bits are taken off the end, so that some arrays stop inside a byte and the
        // reader has to handle a partly used one.
        const std::uint32_t bits = static_cast<std::uint32_t>(sets[i].size() * 8 - (i % 3));
        for (bool compress : {true, false})
        {
            PGMIO_JTAG_UNI_ENGINE engine;
            ASSERT_TRUE(engine.jam2_setup(&text, SVF_JAM_2, compress));
            ASSERT_TRUE(engine.jam2_apl_write_buffer((compress ? "C" : "H") + std::to_string(i), sets[i].data(), bits));
        }
    }
    text << "ENDDATA;\nPROCEDURE P1 USES D1;\nEXIT 0;\nENDPROC;\n";
    std::string body = text.str();
    // Data that does not compress falls back to hexadecimal, so the test first makes sure that the
    // file holds a compressed array at all.
    ASSERT_NE(body.find("= @"), std::string::npos);
    // The sum is taken before the CRC line is added, as that line does not count itself.
    char crc[16];
    std::snprintf(crc, sizeof crc, "CRC %04X;\n", jbc_crc16(reinterpret_cast<const unsigned char*>(body.data()), body.size()));
    body += crc;
    TEST_FOLDER folder("jamcheck");
    ASSERT_TRUE(test_write_file(folder.file("arrays.jam"), body));
    const std::string checker =
        outside_tool_path(OUTSIDE_TOOL::PYTHON3) + " " PGMIO_TEST_SOURCE_DIR "/jtag/pgmio_jam_check.py ";
    const std::string command = checker + folder.file("arrays.jam");
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::vector<unsigned char> bytes;
    std::string message;
    EXPECT_EQ(jbc2_test_compile_text(body, &bytes, &message), 0) << message;

    // The checker itself refuses a damaged file.
    std::string damaged = body;
    // Offset 5 from \"= @\" passes the newline and the first character and hits the second, which
    // holds bits 6 to 11 of the first array's length. For 4096 these are zero, so \"0\" becomes
    // \"1\" and the length reads 4160, while the CRC line stays as it was.
    damaged[damaged.find("= @") + 5] ^= 1;
    ASSERT_TRUE(test_write_file(folder.file("damaged.jam"), damaged));
    EXPECT_NE(std::system((checker + folder.file("damaged.jam") + " > /dev/null").c_str()), 0);
}

// ---- Chain declarations ----
namespace {

// A programmed device with one constant set (mode `mode`) and a bypassed one without
// constants, in chain order.
struct DECLARATION_FIXTURE
{
    DRIVER_FIXTURE driver;
    PGMIO_DEVICE_CONSTANTS constants;
    PGMIO_JTAG_CONSTANTS jtag_constants{4, 616, 12, nullptr, 13};
    PGMIO_PCF_FILE_INFO file_info;
    std::vector<PGMIO_PCF_FILE_INFO*> tree{&file_info};
    // The entry of the bypassed device stays null, which the declarations must take as a device
    // without data and not as an error.
    PGMIO_PCF_INFO* infos[2] = {};
    PGMIO_JAM jam;

    // The numbers after the mode reach the golden texts: 7 in A12, and 40, 6 and 70, each plus 1
    // for the bypassed device, in the sums behind the temporary arrays.
    explicit DECLARATION_FIXTURE(const std::string& pof, std::uint32_t mode = 8, int family = 12)
        : constants(mode, 7, false, true, 0, 0, 3, 40, 5, 6, 70, 8, 9, 10, 11, nullptr)
    {
        driver.add("DEV_A", family, pof);
        driver.add("DEV_B", 12, "");
        file_info.set_device_constants(&constants);
        file_info.set_jtag_constants(&jtag_constants);
        auto* info = new PGMIO_PCF_INFO();
        info->set_tree(&tree);
        info->pcf_available(true);
        info->set_obj_loaded(true);
        info->set_pof_filename(FIO_PATH(pof));
        info->set_jtag_device_name("DEV_A");
        driver.chain[0]->set_pcf_info(info);  // the element owns it
        // The pointer is shared with the chain element, so the fixture does not delete it.
        infos[1] = info;                       // writer order: the last element first
        jam.m_chain = &driver.chain;
        jam.m_n_devices = 2;
        jam.m_pcf_info = infos;
    }
    // `infos` belongs to the fixture, so it is taken from the writer before the writer is
    // destroyed.
    ~DECLARATION_FIXTURE() { jam.m_pcf_info = nullptr; }
};

}  // namespace

TEST(PgmioJamDeclarations, GoldenTexts)
{
    DECLARATION_FIXTURE f("/designs/top.pof");
    std::ostringstream notes;
    // The lists follow the chain order although the writer holds its devices the other way round:
    // DEV_A comes first. A device without a file is shown as \"-\", and only the folder-free name
    // of the other is written.
    f.jam.jam2_generate_notes(0x100 | 0x800 | 0x10, notes);
    EXPECT_EQ(notes.str(), "\n"
                           "\n"
                           "NOTE \"DEVICE\" \"DEV_A, DEV_B\";\n"
                           "NOTE \"NOM_FREQUENCY\" \"10000\";\n"
                           "NOTE \"MAX_FREQUENCY\" \"10100\";\n"
                           "NOTE \"MIN_FREQUENCY\" \"9900\";\n"
                           "NOTE \"NEED_FREQUENCY_CONTROL\" \"0\";\n"
                           "NOTE \"FILE\" \"top.pof, -\";\n"
                           "NOTE \"TARGET\" \"1\";\n"
                           "NOTE \"IDCODE\" \"020B10DD, 020B10DD\";\n"
                           "NOTE \"SAVE_DATA\" \"DEVICE_DATA\";\n"
                           "NOTE \"SAVE_DATA_VARIABLES\" \"V0, A12, A13, A25, A42, A93, A43, A92, A94, A95, A105, A108, "
                           "A110, A109, A111\";\n"
                           "NOTE \"KEY_SECURE\" \"DISABLED\";\n");
    std::ostringstream global;
    EXPECT_TRUE(f.jam.jam2_generate_global_data(global));
    // Arrays have one entry per device in chain order, 0 where the bypassed device has no value.
    // A61 has two per device, which makes four.
    EXPECT_EQ(global.str(), "INTEGER V0 = 2;\n"
                            "INTEGER V1 = 1;\n"
                            "BOOLEAN V185 = 0;\n"
                            "BOOLEAN V193 = 0;\n"
                            "INTEGER A12[2] = 7, 0;\n"
                            "INTEGER A105[2] = 0, 0;\n"
                            "INTEGER A59[2] = 616, 0;\n"
                            "INTEGER A60[2] = 12, 0;\n"
                            "INTEGER A61[4] = 34279645, 1, 34279645, 1;\n"
                            "INTEGER A13[2] = 260, 0;\n"
                            "INTEGER A147[2] = 0, 0;\n"
                            "INTEGER A25[2] = 10, 10;\n"
                            "INTEGER A43[2] = 0, 0;\n"
                            "INTEGER A109[2] = 0, 0;\n"
                            "INTEGER A111[2] = 0, 0;\n"
                            "INTEGER A125[2] = 0, 0;\n"
                            "INTEGER A186[2] = 0, 0;\n");
    // Writing the global data changes the writer's mode as a side effect, so a caller that needs
    // another mode afterwards must set it again.
    EXPECT_EQ(f.jam.m_algorithm, 256u);
    std::ostringstream temp;
    EXPECT_TRUE(f.jam.jam2_generate_temp_data(temp));
    // Mode 8 target: S8a 40 + 1, S8m 6 + 1, S8w 70 + 1; every other sum 1 + 1 (S64m 5 + 5).
    EXPECT_EQ(temp.str(), "INTEGER A17[2];\nINTEGER A48[2];\nINTEGER A52[2];\nINTEGER A113[2];\nINTEGER A153[2];\n"
                          "BOOLEAN A18[21];\nBOOLEAN A32[70];\nBOOLEAN A33[10];\nBOOLEAN A39[10];\n"
                          "BOOLEAN A26[10];\nBOOLEAN A27[10];\nBOOLEAN A28[71];\nBOOLEAN A31[100];\n"
                          "BOOLEAN A57[100];\nBOOLEAN A29[100];\nBOOLEAN A45[100];\nBOOLEAN A30[100];\n");
}

TEST(PgmioJamDeclarations, MissingConstantsAreDeviceDataErrors)
{
    DECLARATION_FIXTURE f("/designs/top.pof");
    // The device information refers to this vector, so emptying it here takes the constant sets
    // away from a device that still counts as loaded.
    f.tree.clear();  // a loaded device without constant sets
    MSG_TEST_CAPTURE capture;
    std::ostringstream out;
    EXPECT_FALSE(f.jam.jam2_generate_global_data(out));
    EXPECT_FALSE(f.jam.jam2_generate_temp_data(out));
    // Both calls fail for the same reason, but the second posts nothing more; has_failed() keeps
    // the state that tells the caller.
    ASSERT_EQ(msg_test_count(MSG_TEST_ERROR), 1u);  // posted once
    EXPECT_NE(msg_test_get_messages()[0].text.find("DEV_A"), std::string::npos);
    EXPECT_EQ(msg_test_count(MSG_TEST_INTERNAL_ERROR), 0u);
    EXPECT_TRUE(f.jam.has_failed());
}

#ifdef PGMIO_TEST_SOURCE_DIR
// The shipped template for a chain without family data, with a file name that holds a quote
// and a line break: the file compiles and the name cannot break its NOTE.
TEST(PgmioJamDeclarations, ShippedTemplateAndHostileNames)
{
    DECLARATION_FIXTURE f(std::string("/designs/to\"p\n.pof"), 0x100000);
    // The fixture turns this switch on, which leaves the identifying text out. It has to be off
    // here for the CREATOR note to appear.
    cfg_set_on("pgmio_regtest", false);
    pgmio_jam_set_template_dir(PGMIO_TEST_SOURCE_DIR "/../jam");
    // The driver sets up this array itself and frees it at the end of a write, so the fixture's
    // own array must not be in its place.
    f.jam.m_pcf_info = nullptr;
    MSG_TEST_CAPTURE capture;
    ASSERT_TRUE(f.jam.create_output_file(&f.driver.chain, FIO_PATH(f.driver.out.file("chain.jam")), false));
    const std::string text = test_read_file<std::string>(f.driver.out.file("chain.jam"));
    // The quote becomes an apostrophe and the line break a blank, so the NOTE stays a single
    // string on a single line.
    EXPECT_NE(text.find("NOTE \"FILE\" \"to'p .pof, -\";\n"), std::string::npos);
    EXPECT_NE(text.find("NOTE \"CREATOR\" \"TORVANE OSTRA JAM COMPOSER "), std::string::npos);
    std::vector<unsigned char> bytes;
    std::string message;
    EXPECT_EQ(jbc2_test_compile_text(text, &bytes, &message), 0) << message;
    if (outside_tool_installed(OUTSIDE_TOOL::PYTHON3, "the file is not read by the independent reader"))
    {
        const std::string command = outside_tool_path(OUTSIDE_TOOL::PYTHON3) + " " PGMIO_TEST_SOURCE_DIR
                                    "/jtag/pgmio_jam_check.py " + f.driver.out.file("chain.jam");
        EXPECT_EQ(std::system(command.c_str()), 0);
    }
    ASSERT_TRUE(f.jam.create_output_file(&f.driver.chain, FIO_PATH(f.driver.out.file("chain.jbc")), false));
    EXPECT_TRUE(f.driver.temp.names().empty());
}
#endif

TEST(PgmioJamDriver, RegisterLengthsAndConditionWords)
{
    const char* words[] = {"QEV7000", "QEV9000", "QEV7000AE", "ZPD", "PLOV", "EPV", "QEVII", "SFL",
                           "EKP", "PFL", "EKC", "EFP", "EKS", "EKG", "QUILLSTOKE", "QUILLSTOKE_EKP", "UNI_ENGINE"};
    // Builds a template with one block per word, each holding a comment line that names the word.
    // The composed file then lists exactly the conditions that were true for the chain.
    std::string probe;
    for (const char* word : words)
        probe += std::string("#IF ") + word + "\n'" + word + "\n#ENDIF\n";
    struct ROW
    {
        int family;
        std::uint32_t total_dr;  // the programmed device, then a 1-bit device without a file
        const char* conditions;
    };
    // 40 and 70 are values from the fixture's constant set, so the family decides which one is
    // used. The other lengths, such as 32 and 176, are not in that set. Family 12 gives 1 and
    // meets no condition.
    const ROW rows[] = {
        {25, 32, "'PLOV\n"},       {2, 176, "'PLOV\n"},  {36, 40, "'QEV7000\n"}, {37, 40, "'QEV7000AE\n"},
        {22, 70, "'ZPD\n"},        {58, 70, "'EPV\n"},   {41, 40, "'QEVII\n"},   {57, 40, "'QEVII\n"},
        {12, 1, ""},
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.family);
        DECLARATION_FIXTURE f("/designs/top.pof", 8, row.family);
        test_write_file(f.driver.templates.folder.file("jam2.jam"), probe);
        f.jam.m_pcf_info = nullptr;
        MSG_TEST_CAPTURE capture;
        ASSERT_TRUE(f.jam.create_output_file(&f.driver.chain, FIO_PATH(f.driver.out.file("c.jam")), false));
        EXPECT_EQ(f.jam.m_total_dr_length, row.total_dr);
        const std::string text = test_read_file<std::string>(f.driver.out.file("c.jam"));
        // The CRC line is cut off, as it changes with the text, and what is left is the list of
        // words.
        EXPECT_EQ(text.substr(0, text.rfind("CRC ")), row.conditions);
    }
    {
        // A device of a constant-sized family without constant sets.
        DECLARATION_FIXTURE f("/designs/top.pof", 8, 36);
        f.tree.clear();
        f.jam.m_pcf_info = nullptr;
        MSG_TEST_CAPTURE capture;
        EXPECT_FALSE(f.jam.create_output_file(&f.driver.chain, FIO_PATH(f.driver.out.file("c.jam")), false));
        ASSERT_EQ(msg_test_count(MSG_TEST_ERROR), 1u);
        EXPECT_NE(msg_test_get_messages()[0].text.find("DEV_A"), std::string::npos);
        EXPECT_TRUE(f.driver.out.names().empty());
    }
}

TEST(PgmioJamDriver, UnwritableTargetsAndTemporaries)
{
    DRIVER_FIXTURE f;
    f.add("DEV_A", 12, "/designs/top.pof");
    {
        // The target's folder does not exist.
        MSG_TEST_CAPTURE capture;
        PGMIO_JAM jam;
        // The folder is not created on the way: the write fails, and the one error gives the whole
        // target path.
        EXPECT_FALSE(jam.create_output_file(&f.chain, FIO_PATH(f.out.file("missing/chain.jam")), false));
        ASSERT_EQ(msg_test_count(MSG_TEST_ERROR), 1u);
        EXPECT_NE(msg_test_get_messages()[0].text.find(f.out.file("missing/chain.jam")), std::string::npos);
    }
    EXPECT_TRUE(f.out.names().empty());
    {
        // No temporary file can be made, and the byte code needs none: its text stays in memory.
        gen_test_set_temp_path(f.out.file("no_such_folder"));
        MSG_TEST_CAPTURE capture;
        PGMIO_JAM jam;
        // The one error counted below is the one this direct call posts; the write after it
        // succeeds without adding another.
        EXPECT_FALSE(jam.get_tmp_fname());
        EXPECT_TRUE(jam.create_output_file(&f.chain, FIO_PATH(f.out.file("chain.jbc")), false));
        EXPECT_EQ(msg_test_count(MSG_TEST_ERROR), 1u);
        EXPECT_EQ(msg_test_count(MSG_TEST_INTERNAL_ERROR), 0u);
    }
    EXPECT_EQ(f.out.names(), std::vector<std::string>{"chain.jbc"});
}


// ---- Pin states and the closing summary ----
#include "pgm_chain_element_ips_fixture.h"
#include "pgmio_flash_mapping.h"

TEST(PgmioJamDriver, PinStateFilesAreReadBeforeTheWrite)
{
    struct ROW
    {
        const char* what;
        bool written;      // the writer's own file of the device, with A1 set to 0
        const char* body;  // else this text, or no file at all for null
        bool ok;
        char a1;  // A1's setting afterwards
    };
    // A named file that is absent is accepted and leaves the pin setting alone. A file made for
    // another device is refused, and it must not have changed the setting before the refusal.
    const ROW rows[] = {
        {"named file absent", false, nullptr, true, 'Z'},
        {"file of the device", true, nullptr, true, '0'},
        {"file of another device", false,
         "<?xml version=\"1.0\"?>\n<ips version=\"2.0\"><device name=\"TK4OTHER\"/>"
         "</ips>",
         false, 'Z'},
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.what);
        DRIVER_FIXTURE f;
        IPS_FIXTURE ips;
        const FIO_PATH path(ips.folder.file("pins.ips"));
        if (row.written)
        {
            // A second element of the same device writes the file with A1 at 0, so the value read
            // later can come only from the file.
            PGM_CHAIN_ELEMENT source(ips.device);
            ASSERT_NE(source.get_jtag_bsr(), nullptr);
            source.get_jtag_bsr()->set_bsr_setting(source.get_jtag_bsr()->get_bsr_index("A1"), '0');
            ASSERT_TRUE(source.write_ips_file(path));
        }
        else if (row.body != nullptr)
            ips.write("pins.ips", row.body);
        PGM_CHAIN_ELEMENT* element = f.add(ips.device, "/designs/top.pof");
        element->set_ips_path(path);
        PGM_JTAG_BSR* bsr = element->get_jtag_bsr();
        ASSERT_NE(bsr, nullptr);
        // A1 starts at Z, which differs from the 0 in the file, so the final setting shows whether
        // the file was read.
        bsr->set_bsr_setting(bsr->get_bsr_index("A1"), 'Z');

        // The setup may have posted messages of its own. Clearing them here makes the counts below
        // those of the write alone.
        msg_test_clear_messages();
        PGMIO_JAM jam;
        EXPECT_EQ(jam.create_output_file(&f.chain, FIO_PATH(f.out.file("chain.jam")), false), row.ok);
        EXPECT_EQ(bsr->get_bsr_setting(bsr->get_bsr_index("A1")), row.a1);
        EXPECT_EQ(msg_test_count(MSG_TEST_ERROR), row.ok ? 0u : 1u);
        EXPECT_EQ(msg_test_count(MSG_TEST_INTERNAL_ERROR), 0u);
        EXPECT_EQ(f.out.names(), row.ok ? std::vector<std::string>{"chain.jam"} : std::vector<std::string>{});
        EXPECT_EQ(jam.m_pcf_info, nullptr);
    }
}

namespace {

// An image whose one flash holds the main blocks `names`, in order.
PGMIO_BITFIELD* image_with_flash_blocks(const std::vector<std::string>& names)
{
    auto* sec = new PGMIO_SEC_BITFIELD(64 * 8, false);
    auto* mapping = new PGMIO_FLASH_MAPPING();
    // Block i starts at 8 * i, so the six names used below lie one behind another within the
    // image's 64. A block's place in `names` is also the index under which a child file is
    // attached to it.
    for (std::size_t i = 0; i < names.size(); ++i)
        mapping->add_block(2, new PGMIO_LOGICAL_ADDR_DATA(static_cast<std::uint32_t>(8 * i), 0xFFFFFFFFu, nullptr, 8,
                                                          8, names[i], 2, 0, false, false, false));
    sec->set_flash_mapping(mapping);
    auto* image = new PGMIO_BITFIELD("t", 64);
    image->set_sec_bitfield(sec);
    return image;
}

}  // namespace

TEST(PgmioJamDriver, SummaryNamesTheFlashChildren)
{
    DRIVER_FIXTURE f;
    CHAIN_TEST_WORLD world;  // images need the devices' constant sets
    PGM_CHAIN_ELEMENT& programmed = *f.add(world.add("DEV_A", 12), "/designs/top.pof");
    PGM_CHAIN_ELEMENT& bypassed = *f.add(world.add("DEV_B", 12), "");
    programmed.set_position(0);
    bypassed.set_position(1);
    // The child index counts the blocks that the summary leaves out as well: QZPDS64 is the fourth
    // name and so has child 3.
    programmed.set_bitfield(image_with_flash_blocks({"CFI_1MB", "UFM_CFI", "B0", "QZPDS64", "CFM_QZPDS", "CFI_2MB"}));
    bypassed.set_bitfield(image_with_flash_blocks({"CFI_4MB"}));
    FIO_PATH child("/designs/flash.pof");
    // Child 1 belongs to UFM_CFI, which must not be listed even with a file. CFI_2MB has index 5
    // and no file, so it is listed as bypassed.
    programmed.set_child_filename(0, child);
    programmed.set_child_filename(1, child);
    programmed.set_child_filename(3, child);
    // The device itself has no programming file, so its flash must be shown as bypassed although a
    // child file is set.
    bypassed.set_child_filename(0, child);

    MSG_TEST_CAPTURE capture;
    PGMIO_JAM jam;
    ASSERT_TRUE(jam.create_output_file(&f.chain, FIO_PATH(f.out.file("chain.jam")), false));
    ASSERT_EQ(msg_test_count(MSG_TEST_INFO), 1u);
    const std::string text = msg_test_get_messages().back().text;
    // Devices are listed from the end of the chain, numbered from 1, and a size ending in \"MB\"
    // is shown as \"Mb\".
    const std::string summary = "\nDevice 2 (DEV_B; <bypass>) with CFI_4Mb (<bypass>)"
                                "\nDevice 1 (DEV_A; /designs/top.pof) with CFI_1Mb (/designs/flash.pof)"
                                " with QZPDS64 (/designs/flash.pof) with CFI_2Mb (<bypass>)";
    ASSERT_GE(text.size(), summary.size());
    EXPECT_EQ(text.substr(text.size() - summary.size()), summary) << text;
}

namespace {

// Pieces as arrays have them, one after another: runs of 0x00 or 0xFF (some thousands of bytes
// long, so that they span chunk edges and start before a chunk's window), random bytes, copies of
// earlier bytes (distances up to past the window, lengths up to past a token's), short periods
// whose matches are cut by their distance, and frames of zeros, sparse bits and repeats.
std::vector<unsigned char> mixed_array(std::size_t size, unsigned seed)
{
    std::mt19937 rng(seed);
    std::vector<unsigned char> data;
    data.reserve(size);
    while (data.size() < size)
    {
        // A piece has 1 to 12000 bytes and is cut at the end, so the array comes out at exactly
        // the size asked for.
        const std::size_t n = std::min<std::size_t>(size - data.size(), 1 + rng() % 12000);
        switch (rng() % 5)
        {
        case 0:
            data.insert(data.end(), n, rng() % 2 ? 0x00 : 0xFF);
            break;
        case 1:
            for (std::size_t i = 0; i < n; ++i)
                data.push_back(static_cast<unsigned char>(rng()));
            break;
        case 2:
            // With fewer than 16 bytes there is too little to copy from. Nothing is added, and the
            // loop draws another kind.
            if (data.size() < 16)
                break;
            // The distance is drawn once and can be up to 9000, past both windows. The source
            // moves with the growing array, so a distance shorter than the piece repeats the same
            // bytes.
            for (std::size_t i = 0, d = 1 + rng() % std::min<std::size_t>(data.size(), 9000); i < n; ++i)
                data.push_back(data[data.size() - d]);
            break;
        case 3:
            // Period 3 gives 0x5A, 1, 2 over and over; period 1 gives 0x5A alone.
            for (std::size_t i = 0, period = 1 + rng() % 7; i < n; ++i)
                data.push_back(static_cast<unsigned char>(i % period == 0 ? 0x5A : i % period));
            break;
        default:
        {
            const auto f = frames(n, rng());
            data.insert(data.end(), f.begin(), f.end());
        }
        }
    }
    return data;
}

}  // namespace

// Parsed in chunks side by side, arrays give the serial compressor's result and output bytes
// (the cleared rest too), for chunks from a few hundred bytes to more than a window, in both
// windows, with room to spare and with too little (the stream stopped inside any chunk), on one
// thread (each chunk parsed from its entry) and on several (chunks parsed from a guessed phase or
// from every phase before their entry is known, wrong guesses among them where short periods cut
// matches), and at lengths just below and above the length where chunks start.
TEST(PgmioStaplCompress, ChunkedParseEqualsTheSerialOne)
{
    struct CASE
    {
        const char* what;
        std::vector<unsigned char> data;
        std::uint32_t chunk;
    };
    std::vector<unsigned char> random(150000);
    std::mt19937 rng(7);
    for (auto& b : random)
        b = static_cast<unsigned char>(rng());
    std::vector<unsigned char> padded = frames(90000, 11);
    // 41000 zero bytes cover about ten chunks of 4096, so several neighbouring chunks begin and
    // end inside the same run.
    std::fill(padded.begin() + 20000, padded.begin() + 61000, 0);  // a run over many chunks
    const CASE cases[] = {
        {"mixed, short chunks", mixed_array(120000, 1), 300},
        {"mixed, chunks of half a window", mixed_array(200000, 2), 4099},
        {"mixed, chunks past a window", mixed_array(400000, 3), 20000},
        {"mixed, short input", mixed_array(30000, 4), 1000},
        {"frames", frames(200000, 5), 5000},
        {"random bytes", random, 7001},
        {"a long run", padded, 4096},
    };
    for (int threads : {1, 4})
        for (const CASE& c : cases)
            for (SVFE_CONVERSION_MODE mode : {SVF_JBC_2, SVF_ISC})
            {
                const std::size_t size = c.data.size();
                // The limits go from ample to a quarter and a fortieth of the input, which stop
                // the stream at different depths. With 5 bytes only 8 bits are left after the
                // length, fewer than the 25 of a first literal group.
                for (std::size_t limit : {size + 100 + size / 10, size / 4, size / 40, std::size_t(5)})
                {
                    SCOPED_TRACE(std::string(c.what) + " mode " + std::to_string(mode) + " limit " +
                                 std::to_string(limit) + " threads " + std::to_string(threads));
                    std::vector<unsigned char> serial(limit, 0xEE), chunked(limit, 0xEE);
                    // 0xFFFFFFFF as the length where chunks start keeps this call on the serial
                    // path, and 0 in the call below turns chunking on for any length. Both get the
                    // same data, limit and mode.
                    const unsigned expected =
                        pgmio_stapl_compress_chunked(c.data.data(), static_cast<unsigned>(size), serial.data(),
                                                     static_cast<unsigned>(limit), mode, 0xFFFFFFFFu, c.chunk);
                    // The thread count must be set before the chunked call and stays in force
                    // until it is changed; the lengths checked at the end run with the last value,
                    // 4.
                    par_test_set_num_processors(threads);
                    ASSERT_EQ(pgmio_stapl_compress_chunked(c.data.data(), static_cast<unsigned>(size),
                                                           chunked.data(), static_cast<unsigned>(limit), mode, 0,
                                                           c.chunk),
                              expected);
                    // The whole buffer is compared, failed runs included, so the chunked version
                    // must also stop at the same field and clear the same rest.
                    ASSERT_EQ(chunked, serial);
                    // Only the first limit exceeds the input size. There the stream has to fit,
                    // and it is expanded to show that the result both versions agree on is a valid
                    // one.
                    if (limit > size)
                    {
                        ASSERT_NE(expected, 0xFFFFFFFFu);
                        ASSERT_EQ(decode({serial.begin(), serial.begin() + expected}, mode == SVF_ISC ? 8192 : 8191),
                                  c.data);
                    }
                }
            }
    // Around the length where chunks start: below it the serial path, from it on the chunked one.
    const auto data = mixed_array(50001, 9);
    // With chunks starting at 50000, the length 49999 is serial and the other two are chunked in
    // pieces of 777 bytes. The result must not show on which side of the limit an array lies.
    for (unsigned length : {49999u, 50000u, 50001u})
    {
        std::vector<unsigned char> serial(length, 0xEE), chunked(length, 0xEE);
        const unsigned expected = pgmio_stapl_compress(data.data(), length, serial.data(), length, SVF_JBC_2);
        EXPECT_EQ(pgmio_stapl_compress_chunked(data.data(), length, chunked.data(), length, SVF_JBC_2, 50000, 777),
                  expected);
        EXPECT_EQ(chunked, serial) << length;
    }
}
