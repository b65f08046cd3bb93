// The packet compressor: exact packet choices, the decompressor's refusals and the whole-page
// compression of the converter.
#include "pgmio_adv_dynamic_cmp.h"
#include "pgmio_bit_vector.h"
#include "pgmio_f2p.h"

#include "msg_test.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <random>
#include <string>
#include <vector>

namespace
{
using BYTES = std::vector<unsigned char>;

BYTES repeat(unsigned char value, std::size_t n)
{
    // Parentheses select the count-and-value constructor; with braces the two arguments would be
    // read as a list of two elements.
    return BYTES(n, value);
}

// Joins the parts in the given order. An empty part adds nothing, so stream({}) yields the four
// header bytes alone.
BYTES cat(std::initializer_list<BYTES> parts)
{
    BYTES out;
    for (const BYTES& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Puts the stream header ahead of hand-written packets. The decompressor compares these four bytes
// unless the check is switched off, so a case without them would be refused for its header and not
// for the packet it is about.
BYTES stream(const BYTES& packets)
{
    return cat({{0x00, 0x02, 0x00, 0x00}, packets});
}

// Uses EXPECT_TRUE because ASSERT_TRUE returns without a value, which a function returning BYTES
// cannot do. After a failure the caller therefore goes on with whatever output the object reports.
BYTES compress_frames(const BYTES& input, bool four_byte)
{
    PGMIO_ADV_DYNAMIC_CMP cmp(input.data(), static_cast<std::uint32_t>(input.size()), four_byte);
    EXPECT_TRUE(cmp.compress_data());
    return BYTES(cmp.get_output_data(), cmp.get_output_data() + cmp.get_output_data_size());
}

// Copies the output even when the call fails, so that callers can check that a refused stream
// leaves no partly decoded bytes behind.
bool decompress(const BYTES& input, bool four_byte, BYTES& out, bool check_header = true)
{
    PGMIO_ADV_DYNAMIC_CMP cmp(input.data(), static_cast<std::uint32_t>(input.size()), four_byte);
    cmp.set_check_dcmp_header(check_header);
    const bool ok = cmp.decompress_data();
    out.assign(cmp.get_output_data(), cmp.get_output_data() + cmp.get_output_data_size());
    return ok;
}

// One input and the packets it must become. The packets leave out the stream header, which the
// test adds with stream(). They pin the compressor's exact choice: another coding that decodes to
// the same input still fails the case.
struct COMPRESS_CASE
{
    const char* name;
    BYTES input;
    bool four_byte;
    BYTES packets;
};

// 16 bytes of nibble class (24 zero nibbles) and their nibble chunk.
const BYTES k_nibble_block = {0x01, 0, 0x02, 0, 0x03, 0, 0x04, 0, 0x05, 0, 0x06, 0, 0x07, 0, 0x08, 0};
// A chunk starts with one presence bit per nibble, low nibble first. The bytes 0x01 0x00 give the
// group 0001, so eight such groups fill four bytes of 0x11; the non-zero nibbles 1 to 8 follow,
// low half first, as 0x21 0x43 0x65 0x87.
const BYTES k_nibble_chunk = {0x11, 0x11, 0x11, 0x11, 0x21, 0x43, 0x65, 0x87};

// Kind 3 codes n runs of equal length m. Its low nibble holds the two low bits of n - 1 above
// those of m - 1, and the second byte holds their higher bits in the same order. Three runs of 3
// give 0x3A (2 and 2), five runs of 3 give 0xB2 0x10 (4 and 2), two runs of 64 give 0xB7 0x0F (1
// and 63).
const std::vector<COMPRESS_CASE>& compress_cases()
{
    // The first packet byte holds the kind in bits 4 to 6 and, for the plain kinds, the length
    // less one in the low nibble; bit 7 adds a second byte with the higher length bits. So 0x07 is
    // eight zeros, 0x24 0xAA five times 0xAA, 0x52 three literals and 0x71 two 0xFF, while 0x8F
    // 0xFF is 0xFFF + 1 = 4,096 zeros. Kinds 1 and 6 put one or two literal bytes after a zero
    // run.
    static const std::vector<COMPRESS_CASE> cases = {
        {"eight zeros", repeat(0, 8), false, {0x07}},
        {"five AA", repeat(0xAA, 5), false, {0x24, 0xAA}},
        {"three-value sequence", cat({repeat(0xAA, 3), repeat(0xBB, 3), repeat(0xCC, 3), {0x11, 0x22, 0x33}}), false,
         {0x3A, 0xAA, 0xBB, 0xCC, 0x52, 0x11, 0x22, 0x33}},
        {"sequence closed at the end", cat({repeat(0xAA, 3), repeat(0xBB, 3)}), false, {0x22, 0xAA, 0x22, 0xBB}},
        {"4097 zeros", repeat(0, 4097), false, {0x8F, 0xFF, 0x00}},
        {"kind 1 with 0x11", cat({repeat(0, 8), {0x11}, repeat(0x33, 4)}), false, {0x17, 0x11, 0x23, 0x33}},
        {"kind 6", cat({repeat(0, 8), {0x11, 0x22}, repeat(0x33, 4)}), false, {0x67, 0x11, 0x22, 0x23, 0x33}},
        {"kind 1 ahead of a zero run", cat({repeat(0, 8), {0x11}, repeat(0, 5), {0x22}}), false,
         {0x17, 0x11, 0x14, 0x22}},
        {"0xFF runs of two", {0x12, 0xFF, 0xFF, 0x34}, false, {0x50, 0x12, 0x71, 0x50, 0x34}},
        {"four-byte cut", repeat(0x11, 6), true, {0x23, 0x11, 0x51, 0x11, 0x11}},
        {"four-byte: no sequence", cat({repeat(0xAA, 4), repeat(0xBB, 4)}), true, {0x23, 0xAA, 0x23, 0xBB}},
        {"long sequence header (n 5)",
         cat({repeat(0xAA, 3), repeat(0xBB, 3), repeat(0xCC, 3), repeat(0xDD, 3), repeat(0xEE, 3), {0x11}}), false,
         {0xB2, 0x10, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0x50, 0x11}},
        {"long sequence header (m 5)", cat({repeat(0xAA, 5), repeat(0xBB, 5), {0x11}}), false,
         {0xB4, 0x01, 0xAA, 0xBB, 0x50, 0x11}},
        {"long sequence header (m 64)", cat({repeat(0xAA, 64), repeat(0xBB, 64), {0x11}}), false,
         {0xB7, 0x0F, 0xAA, 0xBB, 0x50, 0x11}},
        {"sequence takes a zero run", cat({repeat(0xAA, 3), repeat(0, 3), {0x11}}), false,
         {0x36, 0xAA, 0x00, 0x50, 0x11}},
        {"nibble span of 5", {0x10, 0x01, 0x10, 0x12, 0x21}, false,
         {0x44, 0xE6, 0x03, 0x11, 0x21, 0x11, 0x02}},
        {"16-31 span, tail joins", cat({k_nibble_block, {0x09, 0x00, 0x0A, 0x00}}), false,
         cat({{0xC3, 0x01}, k_nibble_chunk, {0x11, 0xA9}})},
        {"16-31 span, tail apart", cat({k_nibble_block, {0x12, 0x34, 0x56, 0x78}}), false,
         cat({{0x4F}, k_nibble_chunk, {0x53, 0x12, 0x34, 0x56, 0x78}})},
        {"zero run raised to 9, run of 8 stays in the span", cat({{0x01}, repeat(0, 8), {0x02, 0x03, 0x04, 0x05}}),
         false, {0x4C, 0x01, 0x00, 0x54, 0x01, 0x21, 0x43, 0x05}},
        {"zero run raised to 9, run of 9 emitted", cat({{0x01}, repeat(0, 9), {0x02, 0x03, 0x04, 0x05}}), false,
         {0x50, 0x01, 0x08, 0x43, 0x55, 0x32, 0x54}},
        {"zero run at 8 when the look-ahead fails", cat({{0x01}, repeat(0, 8), {0x12, 0x34, 0x56, 0x78}}), false,
         {0x50, 0x01, 0x07, 0x53, 0x12, 0x34, 0x56, 0x78}},
    };
    return cases;
}
}  // namespace

TEST(PgmioAdvDynamicCmp, CompressesToExactPacketsAndBack)
{
    // The last three rows turn on when a zero run leaves a nibble span. Between 0x01 and 0x02 to
    // 0x05, a run of 8 stays inside one span of 13 bytes (0x4C) and a run of 9 gets its own packet
    // (0x08). Ahead of 0x12 0x34 0x56 0x78, which have no zero nibbles, a run of 8 is already
    // taken (0x07).
    for (const COMPRESS_CASE& c : compress_cases())
    {
        SCOPED_TRACE(c.name);
        const BYTES expected = stream(c.packets);
        EXPECT_EQ(compress_frames(c.input, c.four_byte), expected);
        BYTES back;
        // Decodes the expected stream and not the compressor's output, so the decompressor is
        // still tested on good packets when the comparison above fails.
        ASSERT_TRUE(decompress(expected, c.four_byte, back));
        EXPECT_EQ(back, c.input);
    }
}

// Nibble spans whose payload is one byte longer than the bytes they code.
TEST(PgmioAdvDynamicCmp, NibbleSpansLongerThanTheirBytes)
{
    // In the first span three of the ten nibbles are zero: the presence bits take two bytes and
    // the seven other nibbles four, which makes six bytes for five. An output buffer sized at one
    // byte per input byte would be too small for such data.
    const std::vector<BYTES> spans = {
        {0x10, 0x01, 0x10, 0x12, 0x21},
        {0x10, 0x01, 0x10, 0x12, 0x21, 0x12},
        {0x10, 0x01, 0x10, 0x01, 0x10, 0x12, 0x21, 0x12, 0x21},
        {0x10, 0x01, 0x10, 0x01, 0x10, 0x01, 0x10, 0x12, 0x21, 0x12, 0x21, 0x12, 0x21},
    };
    for (const BYTES& span : spans)
    {
        SCOPED_TRACE(span.size());
        const BYTES out = compress_frames(span, false);
        ASSERT_EQ(out.size(), 4 + 1 + span.size() + 1);
        // Spans of up to 16 bytes fit the one-byte packet head, so the size less one sits in the
        // low nibble: 13 bytes give 0x4C.
        EXPECT_EQ(out[4], 0x40 | (span.size() - 1));
        BYTES back;
        ASSERT_TRUE(decompress(out, false, back));
        EXPECT_EQ(back, span);
    }
}

// Mixed data of every packet kind, both modes: the round trip is exact, and four-byte
// streams keep their packets on four-byte boundaries without kinds 1, 3 and 6.
TEST(PgmioAdvDynamicCmp, RoundTripOfMixedData)
{
    std::mt19937 rng(7);
    BYTES data;
    for (int block = 0; block < 400; ++block)
    {
        const unsigned len = 1 + rng() % 70;
        switch (rng() % 6)
        {
        // Up to 70 * 80 = 5,600 zeros, more than the 4,096 that one zero packet holds, so that
        // long runs have to be split.
        case 0: data.insert(data.end(), len * (1 + rng() % 80), 0x00); break;
        case 1: data.insert(data.end(), len, 0xFF); break;
        // The remainder can be 0, and then the block adds nothing.
        case 2: data.insert(data.end(), len % 9, static_cast<unsigned char>(rng())); break;
        case 3:
            for (unsigned i = 0; i < len; ++i)
                data.push_back(static_cast<unsigned char>(rng() % 4 == 0 ? rng() : 0));
            break;
        case 4:
            // One half of the byte is cleared, high or low at random, which gives nibble-class
            // data that is not simply zero.
            for (unsigned i = 0; i < len; ++i)
                data.push_back(static_cast<unsigned char>(rng() & (rng() % 2 ? 0x0F : 0xF0)));
            break;
        default:
            for (unsigned i = 0; i < len; ++i)
                data.push_back(static_cast<unsigned char>(rng()));
            break;
        }
    }
    for (bool four_byte : {false, true})
    {
        SCOPED_TRACE(four_byte);
        // Four sizes in a row cover the four remainders modulo 4, so in four-byte mode the last
        // packet ends on a boundary and at each distance from it. Size 1 is the smallest input the
        // compressor accepts.
        for (std::size_t size : {data.size(), data.size() - 1, data.size() - 2, data.size() - 3, std::size_t(1)})
        {
            const BYTES input(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(size));
            const BYTES out = compress_frames(input, four_byte);
            BYTES back;
            ASSERT_TRUE(decompress(out, four_byte, back));
            ASSERT_EQ(back, input);
        }
    }
}

// One object used for a run of calls (larger and smaller outputs, compression and
// decompression, failed calls in between) keeps its output memory from call to call: every
// call still gives exactly what a new object gives, none of the last call's bytes showing.
TEST(PgmioAdvDynamicCmp, ReusedObjectGivesWhatANewObjectGives)
{
    std::mt19937 rng(23);
    const auto page_of = [&rng](std::size_t n) {
        BYTES page(n);
        // About a third of the bytes are random and the rest are 0x00 or 0xFF, so the pages mix
        // short runs with literals.
        for (unsigned char& b : page)
            b = static_cast<unsigned char>(rng() % 3 == 0 ? rng() : (rng() % 2 ? 0x00 : 0xFF));
        return page;
    };
    // The sizes fall and rise again, so memory kept from a large page serves a small one and must
    // later grow past its first size. The braces also fix the order of the page_of calls, which
    // keeps the pages the same from one test run to the next.
    const std::vector<BYTES> pages = {page_of(70000), page_of(900), page_of(70000), page_of(5), page_of(131072)};
    const BYTES malformed = stream({0x52, 0x11, 0x22});
    PGMIO_ADV_DYNAMIC_CMP reused(nullptr, 0, false);
    for (std::size_t i = 0; i < pages.size(); ++i)
    {
        SCOPED_TRACE(i);
        const BYTES packed = compress_frames(pages[i], false);
        reused.set_input_data_and_size(pages[i].data(), static_cast<std::uint32_t>(pages[i].size()));
        ASSERT_TRUE(reused.compress_data());
        EXPECT_EQ(BYTES(reused.get_output_data(), reused.get_output_data() + reused.get_output_data_size()), packed);

        reused.set_input_data_and_size(packed.data(), static_cast<std::uint32_t>(packed.size()));
        ASSERT_TRUE(reused.decompress_data());
        EXPECT_EQ(BYTES(reused.get_output_data(), reused.get_output_data() + reused.get_output_data_size()), pages[i]);

        // The refusals come after pages 1 and 3, so the next page is compressed by an object whose
        // last call failed.
        if (i % 2 == 1)
        {
            reused.set_input_data_and_size(malformed.data(), static_cast<std::uint32_t>(malformed.size()));
            EXPECT_FALSE(reused.decompress_data());
            // A refused call must report null and 0 and not the page decoded just before, whose
            // memory the object may still hold.
            EXPECT_EQ(reused.get_output_data(), nullptr);
            EXPECT_EQ(reused.get_output_data_size(), 0u);
        }
    }
}

TEST(PgmioAdvDynamicCmp, CompressRefusesEmptyInput)
{
    PGMIO_ADV_DYNAMIC_CMP cmp(nullptr, 0, false);
    EXPECT_FALSE(cmp.compress_data());
    const unsigned char byte = 1;
    // A valid pointer with size 0 is refused like the null pointer above: the size decides.
    cmp.set_input_data_and_size(&byte, 0);
    EXPECT_FALSE(cmp.compress_data());
    EXPECT_EQ(cmp.get_output_data_size(), 0u);
}

TEST(PgmioAdvDynamicCmp, AssignmentCopiesTheOutput)
{
    const BYTES input = repeat(0xAA, 5);
    PGMIO_ADV_DYNAMIC_CMP a(input.data(), 5, false);
    ASSERT_TRUE(a.compress_data());
    PGMIO_ADV_DYNAMIC_CMP b(nullptr, 0, false);
    b = a;
    a.reset_all();
    // Four header bytes plus 0x24 0xAA. The source was reset after the assignment, so these bytes
    // must be b's own; index 4 is the first packet byte.
    ASSERT_EQ(b.get_output_data_size(), 6u);
    EXPECT_EQ(b.get_output_data()[4], 0x24);
}

TEST(PgmioAdvDynamicCmp, DecompressRefusesMalformedStreams)
{
    struct BAD
    {
        const char* name;
        BYTES input;
        // In four-byte mode 0x02 writes three zeros and another packet follows, which is off the
        // boundary. 0x35 would write two runs of two, four bytes in all, so that row is refused
        // for its kind and not for its length.
        bool four_byte;
    };
    // The cut rows promise more than follows: 0x52 wants three literals and gets two, and 0x44
    // covers ten nibbles, which need two presence bytes. 0x40 0x04 sets presence bit 2 although a
    // single byte has just nibbles 0 and 1. 0xC0 0x01 is a span of 17 bytes: four zero presence
    // bytes settle the first 16, and the chunk for the last byte has no header.
    const std::vector<BAD> cases = {
        {"empty", {}, false},
        {"header only", {0x00, 0x02, 0x00, 0x00}, false},
        {"wrong header", {0x00, 0x03, 0x00, 0x00, 0x07}, false},
        {"long header cut", stream({0x80}), false},
        {"value missing", stream({0x20}), false},
        {"kind 1 value missing", stream({0x10}), false},
        {"kind 6 value missing", stream({0x60, 0x11}), false},
        {"literal cut", stream({0x52, 0x11, 0x22}), false},
        {"sequence values cut", stream({0x3A, 0xAA, 0xBB}), false},
        {"nibble header cut", stream({0x44, 0x01}), false},
        {"nibble bits past a short chunk", stream({0x40, 0x04, 0x01}), false},
        {"nibble bytes cut", stream({0x41, 0x0F, 0x21}), false},
        {"nibble chunk header of a second chunk cut", cat({stream({0xC0, 0x01}), repeat(0, 4)}), false},
        {"four-byte boundary", stream({0x02, 0x07}), true},
        {"four-byte kind 1", stream({0x13, 0x11}), true},
        {"four-byte kind 3", stream({0x35, 0x11, 0x22}), true},
        {"four-byte kind 6", stream({0x63, 0x11, 0x22}), true},
    };
    for (const BAD& c : cases)
    {
        SCOPED_TRACE(c.name);
        BYTES out;
        EXPECT_FALSE(decompress(c.input, c.four_byte, out));
        EXPECT_TRUE(out.empty());
    }
}

TEST(PgmioAdvDynamicCmp, DecompressHeaderCheckAndLastPacket)
{
    BYTES out;
    // Four bytes unlike the stream header, then 0x07 for eight zeros. With the check off the four
    // bytes are still skipped, not read as packets.
    const BYTES other_header = {0x12, 0x34, 0x56, 0x78, 0x07};
    EXPECT_FALSE(decompress(other_header, false, out, true));
    ASSERT_TRUE(decompress(other_header, false, out, false));
    EXPECT_EQ(out, repeat(0, 8));
    // Only the last packet may end off a four-byte boundary.
    ASSERT_TRUE(decompress(stream({0x03, 0x02}), true, out));
    // 0x03 writes four zeros and 0x02 three, so the uneven packet comes last.
    EXPECT_EQ(out, repeat(0, 7));
}

TEST(PgmioAdvDynamicCmp, DecompressSizeBeyondThirtyTwoBitsIsRefused)
{
    // 2^20 long zero packets of 4,096 bytes make exactly 2^32 bytes.
    BYTES big = stream({});
    for (std::uint32_t i = 0; i < (1u << 20); ++i)
    {
        big.push_back(0x8F);
        big.push_back(0xFF);
    }
    BYTES out;
    // A total kept in 32 bits would wrap to 0 here, so the overflow has to be noticed while the
    // sizes are added up.
    EXPECT_FALSE(decompress(big, false, out));
    EXPECT_TRUE(out.empty());
}

TEST(PgmioAdvDynamicCmp, EveryTruncationFailsOrYieldsAPrefix)
{
    const BYTES input = cat({repeat(0, 8), {0x11}, repeat(0x33, 4), k_nibble_block, {0x12, 0x34, 0x56, 0x78},
                             repeat(0xAA, 3), repeat(0xBB, 3), repeat(0xFF, 40)});
    const BYTES full = compress_frames(input, false);
    // Stops before the full size, so at least one byte is missing. For n up to 4 there is no
    // packet yet, and the call must fail.
    for (std::size_t n = 0; n < full.size(); ++n)
    {
        SCOPED_TRACE(n);
        BYTES out;
        if (decompress(BYTES(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n)), false, out))
        {
            // A cut between two packets decodes to the start of the input. The size is asserted
            // first because std::equal would otherwise read past the end of input.
            ASSERT_LT(out.size(), input.size());
            EXPECT_TRUE(std::equal(out.begin(), out.end(), input.begin()));
        }
        else
        {
            EXPECT_TRUE(out.empty());
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Whole-page compression
// ---------------------------------------------------------------------------------------------

TEST(PgmioAdvDynamicCmp, PageBecomesOneCompressedFrame)
{
    for (bool four_byte : {false, true})
    {
        SCOPED_TRACE(four_byte);
        std::deque<PGMIO_BIT_VECTOR*> list;
        // The deque holds the page in reverse stream order: the postamble at the front goes out
        // last, so the decoded page is the 100 bytes of the core frame followed by 32 one bits.
        list.push_back(new PGMIO_BIT_VECTOR(32ul, true, PGMIO_POSTAMBLE));
        list.push_back(new PGMIO_BIT_VECTOR(800ul, false, PGMIO_CORE_FRAME));
        list[1]->get_base_address()[5] = 0x5A;
        ASSERT_TRUE(PGMIO_F2P::adv_dynamic_compress_bitstream(list, four_byte));
        ASSERT_EQ(list.size(), 1u);
        const PGMIO_BIT_VECTOR* frame = list.front();
        EXPECT_EQ(frame->get_type(), PGMIO_GENERAL_BV_FRAME);
        ASSERT_EQ(frame->get_bit_size() % 8, 0u);
        BYTES back;
        ASSERT_TRUE(decompress(BYTES(frame->get_base_address(), frame->get_base_address() + frame->get_bit_size() / 8),
                               four_byte, back));
        BYTES expected = repeat(0, 100);  // last frame first
        expected[5] = 0x5A;
        expected.insert(expected.end(), 4, 0xFF);
        EXPECT_EQ(back, expected);
        // The new frame belongs to the caller. The two frames pushed above are no longer in the
        // deque, and the test does not touch them again.
        delete frame;
    }
}

TEST(PgmioAdvDynamicCmp, PageThatCannotBeCompressedLeavesTheDequeEmpty)
{
    // Two frames of 0 bits make an empty page, which the compressor refuses. The deque comes back
    // empty, so the caller holds no pointers to free.
    std::deque<PGMIO_BIT_VECTOR*> list;
    list.push_back(new PGMIO_BIT_VECTOR(0ul, false, PGMIO_CORE_FRAME));
    list.push_back(new PGMIO_BIT_VECTOR(0ul, false, PGMIO_POSTAMBLE));
    EXPECT_FALSE(PGMIO_F2P::adv_dynamic_compress_bitstream(list, false));
    EXPECT_TRUE(list.empty());
}

TEST(PgmioAdvDynamicCmp, PageOfPartialBytesIsFatal)
{
    std::deque<PGMIO_BIT_VECTOR*> list;
    // 12 bits leave a remainder of 4. The frame lives on the stack, so this test relies on the
    // fatal check coming before anything would delete the frame.
    PGMIO_BIT_VECTOR frame(12ul, false, PGMIO_CORE_FRAME);
    list.push_back(&frame);
    EXPECT_FATAL_INTERNAL_ERROR(PGMIO_F2P::adv_dynamic_compress_bitstream(list, false), "buffer_bit_size % 8 == 0",
                                "PGMIO");
}
