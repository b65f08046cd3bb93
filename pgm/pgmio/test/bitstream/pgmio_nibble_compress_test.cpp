// Nibble compression: the documented byte cases, the aligned forms, the fallbacks, and a
// property test against a plain bit-by-bit model whose output a decoder turns back into the input.
#include "pgmio_nibble_compress.h"

#include "cfg.h"
#include "cfg_test.h"
#include "msg_test.h"
#include "pgmio_bitfield.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace
{
using BITS = std::vector<bool>;

// `bytes` is rounded up to whole bytes, so `bit_size` says how many of its bits are data.
// `last_packet` still holds the value passed in when the call does not write it.
struct OUTCOME
{
    std::vector<unsigned char> bytes;
    unsigned bit_size;
    unsigned last_packet;
};

// Runs one compression from bit 0 with pcn 4. The by-value `last_packet` is handed on as the
// output variable, so its 12345 comes back when nothing was written, which is what the empty case
// expects.
OUTCOME compress(const std::vector<unsigned char>& input, unsigned n_bits, unsigned alignment, bool keep_last,
                 bool last_word, bool short_final, unsigned last_packet = 12345)
{
    PGMIO_BITFIELD in("t", n_bits);
    // An empty vector may give a null `data()`, which memcpy does not accept even for a length of
    // zero.
    if (n_bits > 0)
        std::memcpy(in.get_base_address(), input.data(), (n_bits + 7) / 8);
    PGMIO_BITFIELD* raw = nullptr;
    EXPECT_TRUE(pgmio_nibble_compress_bitfield(&in, 0, &raw, &last_packet, 4, alignment, keep_last, last_word,
                                               short_final));
    // The result is a new bitfield that the caller owns, so it is held here and its bytes are
    // copied out before it is freed.
    std::unique_ptr<PGMIO_BITFIELD> out(raw);
    const unsigned char* b = out->get_base_address();
    return {std::vector<unsigned char>(b, b + (out->get_bit_size() + 7) / 8), out->get_bit_size(), last_packet};
}

// The low bit of each byte comes first: 0x12 gives 0,1,0,0 and then 1,0,0,0, so its low nibble 2
// precedes its high nibble 1. `n` may stop inside the last byte.
BITS bits_of(const std::vector<unsigned char>& bytes, std::size_t n)
{
    BITS bits(n);
    for (std::size_t i = 0; i < n; ++i)
        bits[i] = (bytes[i / 8] >> (i % 8)) & 1;
    return bits;
}

// Bits past the end of `in` count as 0. With two bits 1,1 left and a count of 4 the result is 3.
unsigned nibble(const BITS& in, std::size_t first, std::size_t count)
{
    unsigned v = 0;
    for (std::size_t i = 0; i < count && first + i < in.size(); ++i)
        v |= unsigned(in[first + i]) << i;
    return v;
}

// Inverse of `nibble`: the low bit goes out first, so a value written here reads back unchanged.
void put(BITS& out, unsigned value, unsigned count)
{
    for (unsigned i = 0; i < count; ++i)
        out.push_back((value >> i) & 1);
}

// The packet stream as described, bit by bit (pcn 4).
BITS model(const BITS& in, unsigned alignment, bool keep_last, bool last_word, bool short_final)
{
    BITS out;
    if (alignment == 0)
    {
        std::size_t pos = 0;
        while (pos < in.size())
        {
            const std::size_t r = in.size() - pos;
            // Two ways to a raw tail. With `last_word` off, a final packet of up to 16 bits is
            // sent raw, a full one included; `short_final` sends only a tail of fewer than 16 bits
            // raw, whatever `last_word` says.
            if ((short_final && r < 16) || (r <= 16 && !last_word))
            {
                // A short header has one set bit for each nibble that really follows: 12 bits left
                // give (1 << 3) - 1 = 0b0111. Otherwise the header is all ones even when fewer
                // than four nibbles remain.
                put(out, short_final && r < 16 ? (1u << (r / 4)) - 1 : 0xF, 4);
                for (std::size_t i = 0; i < r; ++i)
                    out.push_back(in[pos + i]);
                break;
            }
            BITS header(4, false), data;
            // `k` lives outside the loop because the loop below goes on from the first slot that
            // had no input.
            std::size_t k = 0;
            for (; k < 4 && pos < in.size(); ++k)
            {
                const std::size_t take = std::min<std::size_t>(4, in.size() - pos);
                const unsigned v = nibble(in, pos, take);
                // A zero nibble costs only its clear header bit. A non-zero one is sent as 4 bits
                // even if the input ended inside it, the missing high bits being 0.
                if (v != 0)
                    header[k] = true, put(data, v, 4);
                pos += take;
            }
            // Slots beyond the input get a set bit with no data behind it. A reader therefore has
            // to know the input length and stop there.
            for (; k < 4; ++k)
                header[k] = !short_final;
            out.insert(out.end(), header.begin(), header.end());
            out.insert(out.end(), data.begin(), data.end());
        }
        return out;
    }
    const std::size_t n = in.size() / 4;
    std::size_t zeros = 0;
    for (std::size_t e = 0; e < n; ++e)
        zeros += nibble(in, 4 * e, 4) == 0;
    // One 4-bit header for each started group of 16 input bits, plus 4 bits for each non-zero
    // nibble. For 128 bits with 30 zero nibbles this is 4 * (8 + 32 - 30) = 40.
    const std::size_t packed = 4 * ((in.size() + 15) / 16 + n - zeros);
    // Number of zero nibbles to send raw so that the stream ends on the boundary: 40 bits at
    // alignment 16 need (16 - 8) / 4 = 2. A stream already on the boundary gets one whole further
    // unit, since the remainder is then 0.
    const std::size_t surplus = (alignment - packed % alignment) / 4;
    // Too few zeros to reach the boundary, so the input stands. This check also keeps `zeros -
    // surplus` below from wrapping.
    if (surplus > zeros)
        return in;
    std::size_t seen = 0;
    for (std::size_t e = 0; e < n; e += 4)
    {
        BITS header(4, !short_final), data;
        for (std::size_t k = 0; k < 4 && e + k < n; ++k)
        {
            const unsigned v = nibble(in, 4 * (e + k), 4);
            bool send = v != 0;
            if (!send)
            {
                // `seen` numbers the zero nibbles over the whole input. With 30 zeros and a
                // surplus of 2, `keep_last` sends numbers 28 and 29 raw, and otherwise numbers 0
                // and 1 go.
                send = keep_last ? seen >= zeros - surplus : seen < surplus;
                ++seen;
            }
            header[k] = send;
            if (send)
                put(data, v, 4);
        }
        out.insert(out.end(), header.begin(), header.end());
        out.insert(out.end(), data.begin(), data.end());
    }
    return out;
}

// Reads a packet stream back into `n` input bits (pcn 4).
BITS decode(const BITS& packets, std::size_t n, bool aligned, bool last_word, bool short_final)
{
    BITS out;
    std::size_t pos = 0;
    const auto get = [&](std::size_t count) {
        unsigned v = nibble(packets, pos, count);
        pos += count;
        return v;
    };
    while (out.size() < n)
    {
        const std::size_t r = n - out.size();
        // The header is consumed before the raw-tail test, because a raw tail has one too. Its
        // value is not needed there.
        const unsigned header = get(4);
        // Must stay the same condition as in `model`. The aligned form has no raw tail, so it
        // skips the test.
        if (!aligned && ((short_final && r < 16) || (r <= 16 && !last_word)))
        {
            for (std::size_t i = 0; i < r; ++i)
                out.push_back(packets[pos + i]);
            break;
        }
        // Stopping at `n` output bits keeps the filler header bits of the last packet from being
        // read as data.
        for (unsigned k = 0; k < 4 && out.size() < n; ++k)
        {
            const unsigned count = unsigned(std::min<std::size_t>(4, n - out.size()));
            // A set bit always consumes 4 packet bits, even when only `count` of them belong to
            // the input; the mask drops the padding. A clear bit consumes nothing.
            put(out, (header >> k) & 1 ? get(4) & ((1u << count) - 1) : 0, count);
        }
    }
    return out;
}

// Gives plenty of zero nibbles: a quarter of the bytes are 0 and half have one nibble cleared, so
// both the compressed result and the fallback can turn up.
std::vector<unsigned char> bitstream_like(std::mt19937& rng, std::size_t n)
{
    std::vector<unsigned char> bytes(n);
    for (std::size_t i = 0; i < n; ++i)
    {
        const unsigned kind = rng() % 4;
        bytes[i] = kind == 0 ? 0 : kind == 1 ? static_cast<unsigned char>(rng() & 0x0F)
                             : kind == 2 ? static_cast<unsigned char>(rng() & 0xF0) : static_cast<unsigned char>(rng());
    }
    return bytes;
}
} // namespace

TEST(PgmioNibbleCompress, DocumentedByteCases)
{
    struct CASE
    {
        const char* name;
        std::vector<unsigned char> in;
        unsigned n_bits;
        bool last_word;
        std::vector<unsigned char> out;
        unsigned out_bits;
        unsigned last_packet;
    };
    // In "two nibbles" the input nibbles are 2,1,0,0, so the header is 3 and the stream 3,2,1; the
    // unused top nibble is filled with ones, giving 0x23, 0xF1. Sent raw, the same word would need
    // 4 + 16 = 20 bits, so the 16 input bits come back. The 40 bits of ones would need 3 headers
    // and 10 nibbles, 52 bits. The last packet of 40 bits covers 40 - 32 = 8.
    const CASE cases[] = {
        {"all zero", {0x00, 0x00}, 16, true, {0xF0}, 4, 16},
        {"two nibbles", {0x12, 0x00}, 16, true, {0x23, 0xF1}, 12, 16},
        {"last word raw is not shorter", {0x12, 0x00}, 16, false, {0x12, 0x00}, 16, 16},
        {"all ones grows", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 40, true, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 40, 8},
        {"empty", {}, 0, true, {}, 0, 12345},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.name);
        const OUTCOME o = compress(c.in, c.n_bits, 0, false, c.last_word, false);
        EXPECT_EQ(o.bytes, c.out);
        EXPECT_EQ(o.bit_size, c.out_bits);
        EXPECT_EQ(o.last_packet, c.last_packet);
    }
    // The switch turns last-word compression on as the flag does.
    cfg_set_on("pgm_last_word_pdc");
    EXPECT_EQ(compress({0x12, 0x00}, 16, 0, false, false, false).bit_size, 12u);
    // The switch is process-wide, so it is cleared before other tests run.
    cfg_test_clear_overrides();
}

TEST(PgmioNibbleCompress, MatchesTheBitModelAndDecodesBack)
{
    // A fixed seed makes each run use the same inputs, so a failing trial can be repeated.
    std::mt19937 rng(7);
    struct MODE
    {
        unsigned alignment;
        bool keep_last;
        bool last_word;
        bool short_final;
    };
    // `keep_last` varies only with a non-zero alignment, as the model's free form does not read
    // it.
    const MODE modes[] = {{0, false, true, false},  {0, false, false, false}, {0, false, false, true},
                          {0, false, true, true},   {16, true, true, false},  {16, false, true, false},
                          {32, true, true, false},  {32, false, true, true},  {80, false, false, false},
                          {80, true, false, true}};
    for (int trial = 0; trial < 60; ++trial)
    {
        const std::size_t n_bytes = 1 + rng() % 90;
        const std::vector<unsigned char> input = bitstream_like(rng, n_bytes);
        for (const MODE& m : modes)
        {
            // The free form also takes partial bytes when the last word is compressed.
            const unsigned n_bits = unsigned(8 * n_bytes) -
                                    (m.alignment == 0 && m.last_word && !m.short_final ? unsigned(rng() % 8) : 0);
            SCOPED_TRACE(testing::Message() << "trial " << trial << " bits " << n_bits << " align " << m.alignment
                                            << " keep_last " << m.keep_last << " last_word " << m.last_word
                                            << " short " << m.short_final);
            const BITS in = bits_of(input, n_bits);
            const BITS expected = model(in, m.alignment, m.keep_last, m.last_word, m.short_final);
            const OUTCOME o = compress(input, n_bits, m.alignment, m.keep_last, m.last_word, m.short_final);
            // A stream that is not shorter than the input is dropped, equal length included, and
            // the input is returned.
            if (expected.size() >= in.size())
            {
                EXPECT_EQ(o.bit_size, n_bits);
                EXPECT_EQ(bits_of(o.bytes, o.bit_size), in);
                continue;
            }
            ASSERT_EQ(o.bit_size, expected.size());
            EXPECT_EQ(bits_of(o.bytes, o.bit_size), expected);
            // Unused high bits of the last byte must be ones. On a whole byte there are none, and
            // the comparison would test data instead.
            if (o.bit_size % 8 != 0)
            {
                EXPECT_EQ(o.bytes.back() >> (o.bit_size % 8), 0xFF >> (o.bit_size % 8));
            }
            // Decoding the model's stream checks the model as well; the comparison above ties the
            // real output to it.
            EXPECT_EQ(decode(expected, n_bits, m.alignment != 0, m.last_word, m.short_final), in);
            if (m.alignment != 0)
            {
                EXPECT_EQ(o.bit_size % m.alignment, 0u);
                EXPECT_EQ(o.last_packet, 16u);
            }
        }
    }
}

TEST(PgmioNibbleCompress, AlignedFormWithTooFewZerosIsNotCompressed)
{
    // 64 bytes of 0x11 and one zero byte: the 80-bit boundary needs more than two raw zeros.
    std::vector<unsigned char> input(64, 0x11);
    input.push_back(0);
    // 130 nibbles with 2 zeros pack to 4 * (33 + 128) = 644 bits, 4 past a multiple of 80, so (80
    // - 4) / 4 = 19 raw zeros would be needed.
    const OUTCOME o = compress(input, unsigned(8 * input.size()), 80, false, true, false);
    EXPECT_EQ(o.bit_size, 8 * input.size());
    EXPECT_EQ(o.bytes, input);

    // Enough zero nibbles: the surplus ones are sent where the tail choice puts them.
    std::vector<unsigned char> zeros(16, 0);
    zeros[0] = 0x21;
    const OUTCOME first = compress(zeros, 128, 16, false, true, false);
    const OUTCOME last = compress(zeros, 128, 16, true, true, false);
    // Packed: 8 headers + 2 nibbles = 40 bits; 2 raw zero nibbles bring it to 48.
    EXPECT_EQ(first.bit_size, 48u);
    EXPECT_EQ(last.bit_size, 48u);
    // Same length, different place: the first form sends nibbles 2 and 3 raw, the other nibbles 30
    // and 31.
    EXPECT_NE(first.bytes, last.bytes);
}

TEST(PgmioNibbleCompress, CallerContractsAreInternalErrors)
{
    PGMIO_BITFIELD in("t", 64);
    PGMIO_BITFIELD* out = nullptr;
    unsigned last = 0;
    EXPECT_FATAL_INTERNAL_ERROR(pgmio_nibble_compress_bitfield(&in, 0, &out, &last, 0, 0, false, true, false),
                                "pcn != 0", "PGMIO");
    EXPECT_FATAL_INTERNAL_ERROR(pgmio_nibble_compress_bitfield(&in, 4, &out, &last, 4, 0, false, true, false),
                                "(start_bit_offset % n_bits_per_element) == 0", "PGMIO");
    // 26 is the first value refused; 25 is accepted at the end of this test.
    EXPECT_FATAL_INTERNAL_ERROR(pgmio_nibble_compress_bitfield(&in, 0, &out, &last, 26, 0, false, true, false),
                                "pcn <= (max_n_dfifo_bits - n_bits_per_element + 1)", "PGMIO");
    EXPECT_FATAL_INTERNAL_ERROR(pgmio_nibble_compress_bitfield(&in, 0, &out, &last, 4, 18, false, true, false),
                                "(n_bit_alignment % pcn) == 0", "PGMIO");
    // With last-word compression off the tail goes raw and has to be whole nibbles; 14 bits leave
    // 2 over.
    PGMIO_BITFIELD odd("t", 14);
    EXPECT_FATAL_INTERNAL_ERROR(pgmio_nibble_compress_bitfield(&odd, 0, &out, &last, 4, 0, false, false, false),
                                "(n_bits_remaining % 4) == 0", "PGMIO");
    // None of the refused calls above may have set the output pointer.
    EXPECT_EQ(out, nullptr);

    // The widest packet parameter is within the contract: 24 nibbles sent raw in 25-bit slots
    // outgrow the input many times over, and the input comes back unchanged.
    PGMIO_BITFIELD wide("t", 96);
    ASSERT_TRUE(pgmio_nibble_compress_bitfield(&wide, 0, &out, &last, 25, 0, false, true, true));
    const std::unique_ptr<PGMIO_BITFIELD> owned(out);
    EXPECT_EQ(owned->get_bit_size(), 96u);
}
