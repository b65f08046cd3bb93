// JTAG register types: bit arrays and bit proxies, JTAG descriptions, boundary-scan
// registers.
#include "pgmio_jtag_info.h"

#include "msg.h"
#include "msg_test.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <vector>

namespace
{
// Checks PGM_BIT_ARRAY, its bit proxy PGM_BIT, PGM_JTAG_INFO and PGM_JTAG_BSR. Copies of bits are
// compared with ref_get and ref_set, which move one bit at a time and share no code with the
// array. Two kinds of array run through the tests: those with a buffer of their own, and wrappers
// over the caller's bytes, which report 0 allocated bytes and write straight into the caller's
// memory. Misuse must end in a fatal internal error that quotes the failed condition, which
// expect_fatal checks.
std::vector<unsigned char> bytes_of(const PGM_BIT_ARRAY& a)
{
    const unsigned n = (a.n_bits() + 7) / 8;
    return std::vector<unsigned char>(a.data(), a.data() + n);
}

// Reference bit access, one bit at a time.
bool ref_get(const unsigned char* p, uint64_t i)
{
    // Bit 0 is the lowest bit of byte 0; bit 10 is bit 2 of byte 1.
    return ((p[i / 8] >> (i % 8)) & 1) != 0;
}

// Changes one bit and leaves the other seven of its byte alone, which the placement tests need for
// the bits around the target.
void ref_set(unsigned char* p, uint64_t i, bool v)
{
    if (v)
        p[i / 8] |= static_cast<unsigned char>(1u << (i % 8));
    else
        p[i / 8] &= static_cast<unsigned char>(~(1u << (i % 8)));
}

// One draw for each byte, of which the low 8 bits are kept. The number of draws depends on n, so
// changing a size changes all the later random values of a test.
std::vector<unsigned char> jtag_info_random_bytes(std::mt19937& rng, size_t n)
{
    std::vector<unsigned char> v(n);
    for (auto& b : v)
        b = static_cast<unsigned char>(rng());
    return v;
}

// The condition is compared as text with the one in the error, so rewording a check in
// pgmio_jtag_info.cpp means changing it here too.
void expect_fatal(const char* condition, const std::function<void()>& f)
{
    SCOPED_TRACE(condition);
    EXPECT_FATAL_INTERNAL_ERROR_IN(f(), condition, "PGMIO", "pgm/pgmio/device/pgmio_jtag_info.cpp");
}
}  // namespace

// ---------------------------------------------------------------------------
// Word-at-a-time copies against a bit-by-bit reference
// ---------------------------------------------------------------------------
TEST(PgmBitArray, CopiesAtAnyOffsetMatchBitByBitReference)
{
    // The seed is fixed and std::mt19937 is specified exactly, so a failing round fails again on
    // the next run.
    std::mt19937 rng(20240611u);
    for (int round = 0; round < 400; ++round)
    {
        const unsigned src_bits = rng() % 1500;
        // One byte more than the bits need, so the vector is never empty and random bits lie past
        // the array's end, where a copy that reads too far would pick them up.
        const std::vector<unsigned char> src_bytes = jtag_info_random_bytes(rng, (src_bits + 7) / 8 + 1);
        const PGM_BIT_ARRAY src(src_bits, const_cast<unsigned char*>(src_bytes.data()));
        // The start may be the very end, src_bits, which leaves a length of 0. The length below is
        // limited so that start + n never passes the end.
        const unsigned start = src_bits == 0 ? 0 : rng() % (src_bits + 1);
        const unsigned n = rng() % (src_bits - start + 1);
        SCOPED_TRACE(testing::Message() << "round " << round << " start " << start << " n " << n);

        // Sub-array and buffer copies.
        const PGM_BIT_ARRAY sub(src, start, n);
        // The order of the arguments differs: from an array it is start and then count, from a
        // buffer count and then start.
        const PGM_BIT_ARRAY from_buffer(src_bytes.data(), n, start);
        ASSERT_EQ(sub.n_bits(), n);
        // Starts as zeros and is compared in whole bytes, so the unused bits in the last byte of a
        // fresh copy must be 0 as well.
        std::vector<unsigned char> want((n + 7) / 8, 0);
        for (unsigned k = 0; k < n; ++k)
            ref_set(want.data(), k, ref_get(src_bytes.data(), start + k));
        EXPECT_EQ(bytes_of(sub), want);
        EXPECT_EQ(bytes_of(from_buffer), want);

        // Concatenation onto an array with random contents and a random length.
        const unsigned head_bits = rng() % 300;
        const std::vector<unsigned char> head_bytes = jtag_info_random_bytes(rng, (head_bits + 7) / 8);
        PGM_BIT_ARRAY cat;
        cat.init_array(head_bytes.data(), head_bits);
        cat.cat(src, start, n);
        ASSERT_EQ(cat.n_bits(), head_bits + n);
        for (unsigned k = 0; k < head_bits + n; ++k)
        {
            // The first head_bits bits must be the old contents, and bit head_bits + j must be bit
            // start + j of the source.
            const bool expected = k < head_bits ? ref_get(head_bytes.data(), k) : ref_get(src_bytes.data(), start + k - head_bits);
            ASSERT_EQ(static_cast<bool>(cat[k]), expected) << "bit " << k;
        }

        // Placement at a destination offset keeps the bits around it.
        const unsigned dst_start = rng() % 200;
        std::vector<unsigned char> dst_bytes = jtag_info_random_bytes(rng, (dst_start + n + 7) / 8 + 2);
        PGM_BIT_ARRAY placed;
        // Filled 9 bits beyond the end of the coming placement, so there are old bits after it as
        // well as before it. The vector's 2 spare bytes cover that reading.
        placed.init_array(dst_bytes.data(), dst_start + n + 9);
        // Taken before the placement, so it still holds the old surroundings; only the n placed
        // bits are then changed in it.
        std::vector<unsigned char> expected_bytes = bytes_of(placed);
        placed.init_array(src_bytes.data(), start, dst_start, n);
        ASSERT_EQ(placed.n_bits(), dst_start + n);
        for (unsigned k = 0; k < n; ++k)
            ref_set(expected_bytes.data(), dst_start + k, ref_get(src_bytes.data(), start + k));
        ASSERT_GE(placed.n_bytes_allocated(), expected_bytes.size());
        // The placement cuts the count to dst_start + n, so the bytes are read through data() to
        // see the old bits past it as well.
        EXPECT_EQ(std::vector<unsigned char>(placed.data(), placed.data() + expected_bytes.size()), expected_bytes);

        // Words read back bit for bit.
        const unsigned w_start = rng() % (src_bits + 8);
        // The word may start up to 7 bits past the end and run over it; bits that do not exist
        // must read as 0, which is why the loop stops at src_bits.
        const unsigned w_n = rng() % 33;
        uint32_t w = 0;
        for (unsigned k = 0; k < w_n && w_start + k < src_bits; ++k)
            w |= static_cast<uint32_t>(ref_get(src_bytes.data(), w_start + k)) << k;
        EXPECT_EQ(src.get_data_in_dword(w_start, w_n), w);
    }
}

TEST(PgmBitArray, SelfConcatenationAndOverlappingPlacement)
{
    unsigned char b[] = {0xA5, 0x3C};
    PGM_BIT_ARRAY a;
    a.init_array(b, 12);
    // Source and target are the same array, and 12 + 7 = 19 bits need a third byte, so the buffer
    // has to grow while it is being read.
    a.cat(a, 3, 7);
    ASSERT_EQ(a.n_bits(), 19u);
    for (unsigned k = 0; k < 7; ++k)
        EXPECT_EQ(static_cast<bool>(a[12 + k]), ref_get(b, 3 + k));

    // Source inside the array's own buffer, shifted by one bit.
    PGM_BIT_ARRAY c(32, 0);
    c.copy(0x12345678ul, 0, 0, 32);
    // Bits 0 to 30 move up by one. Bit 0 is not written and was 0 already, and the old bit 31 is
    // overwritten, which gives 0x2468ACF0.
    c.init_array(c.data(), 0, 1, 31);
    EXPECT_EQ(c.get_data_in_dword(0, 32), (0x12345678u << 1) | 0u);
}

// Sources in the array's own buffer: byte-aligned placements forward and backward, with
// a partial last byte, in place and with growth.
TEST(PgmBitArray, PlacementsFromTheOwnBufferReadTheSourceBeforeOverwritingIt)
{
    struct PLACEMENT
    {
        unsigned src_start, start, n_bits;
    };
    // In the first case bits 0 to 11 go to 8 to 19, so a plain copy from low to high would
    // overwrite bits 8 to 11 before reading them. The fourth and fifth move down, where the
    // opposite order would fail. The last ends at bit 170 of an array of 128 and so needs a larger
    // buffer.
    for (const PLACEMENT& p : {PLACEMENT{0, 8, 12}, PLACEMENT{56, 64, 52}, PLACEMENT{8, 24, 70}, PLACEMENT{24, 8, 70},
                               PLACEMENT{16, 8, 9}, PLACEMENT{8, 100, 70}})
    {
        SCOPED_TRACE(testing::Message() << p.src_start << " -> " << p.start << " x " << p.n_bits);
        const std::vector<unsigned char> init = {0x5A, 0xC3, 0x96, 0x0F, 0xE1, 0x78, 0x2D, 0xB4, 0x69,
                                                 0xD2, 0x1E, 0x87, 0x4B, 0xF0, 0x3C, 0xA5};
        PGM_BIT_ARRAY a;
        a.init_array(init.data(), 128);
        std::vector<unsigned char> want = init;
        // 32 bytes have room for the furthest placement, which ends at bit 170.
        want.resize(32, 0);
        // Reads from init and not from want, so the expected bits come from the source as it was
        // before any overwriting.
        for (unsigned k = 0; k < p.n_bits; ++k)
            ref_set(want.data(), p.start + k, ref_get(init.data(), p.src_start + k));
        a.init_array(a.data(), p.src_start, p.start, p.n_bits);
        ASSERT_EQ(a.n_bits(), p.start + p.n_bits);
        for (unsigned k = 0; k < a.n_bits(); ++k)
            ASSERT_EQ(static_cast<bool>(a[k]), ref_get(want.data(), k)) << "bit " << k;
    }
}

// Appends from a wrapper over the array's own bytes, in place and with growth.
TEST(PgmBitArray, AppendsFromAWrapperOverTheOwnBuffer)
{
    for (const unsigned head_bits : {16u, 13u})
    {
        SCOPED_TRACE(testing::Message() << "append to " << head_bits << " bits");
        const unsigned char init[] = {0x5A, 0xC3, 0x96};
        PGM_BIT_ARRAY a;
        a.init_array(init, 24);
        // Cuts the count but keeps the 3 bytes: 16 + 3 = 19 bits still fit into 24, so the first
        // append needs no new buffer.
        a.resize(head_bits);
        // In place (the appended 3 bits fit the buffer), then with growth.
        const PGM_BIT_ARRAY small_wrapper(head_bits, a.data());
        a.cat(small_wrapper, 2, 3);
        // A new wrapper over the longer contents. Doubling gives 38 or 32 bits, more than the 24
        // there is room for, so the array must change buffers while the wrapper still points into
        // the old one.
        const PGM_BIT_ARRAY wrapper(a.n_bits(), a.data());
        const unsigned before = a.n_bits();
        a.cat(wrapper, 0, before);
        ASSERT_EQ(a.n_bits(), 2 * before);
        std::vector<bool> want;
        for (unsigned k = 0; k < head_bits; ++k)
            want.push_back(ref_get(init, k));
        for (unsigned k = 0; k < 3; ++k)
            want.push_back(ref_get(init, 2 + k));
        // A copy is needed because a vector must not be given a range of its own elements to
        // insert.
        const std::vector<bool> once = want;
        want.insert(want.end(), once.begin(), once.end());
        for (unsigned k = 0; k < a.n_bits(); ++k)
            ASSERT_EQ(static_cast<bool>(a[k]), want[k]) << "bit " << k;
    }
}

// ---------------------------------------------------------------------------
// Construction, ownership and growth
// ---------------------------------------------------------------------------
TEST(PgmBitArray, ConstructionOwnershipAndAssignment)
{
    const PGM_BIT_ARRAY ones(10, 1);
    EXPECT_EQ(ones.n_bytes_allocated(), 2u);
    EXPECT_EQ(ones.data()[1], 0xFF);  // padding bits included
    // Ten bits are there and 16 are asked for: the padding is 1 in the buffer, yet it reads as 0.
    EXPECT_EQ(ones.get_data_in_word(0, 16), 0x03FF);

    // A length of 0 allocates nothing, whatever the fill value.
    const PGM_BIT_ARRAY none(0, 1);
    EXPECT_EQ(none.data(), nullptr);
    EXPECT_EQ(none.n_bytes_allocated(), 0u);

    unsigned char buf[2] = {0x00, 0x00};
    PGM_BIT_ARRAY wrapper(16, buf);
    EXPECT_EQ(wrapper.n_bytes_allocated(), 0u);
    // Bit 9 is bit 1 of the second byte, hence the 0x02 in the caller's own buffer.
    wrapper[9] = true;
    EXPECT_TRUE(wrapper.copy(0x0Ful, 0, 0, 4));
    EXPECT_EQ(buf[0], 0x0F);
    EXPECT_EQ(buf[1], 0x02);

    const PGM_BIT_ARRAY copy(wrapper);
    // Copying a wrapper does not give a second wrapper: the copy has (16 + 7) / 8 = 2 bytes of its
    // own and no longer depends on buf.
    EXPECT_NE(copy.data(), buf);
    EXPECT_EQ(copy.n_bytes_allocated(), 2u);

    PGM_BIT_ARRAY assigned(40, 1);
    assigned = wrapper;
    EXPECT_EQ(assigned.n_bits(), 16u);
    EXPECT_EQ(bytes_of(assigned), (std::vector<unsigned char>{0x0F, 0x02}));
    const PGM_BIT_ARRAY& itself = assigned;
    // The same object on both sides: freeing the old buffer before copying would lose the bits.
    assigned = itself;
    EXPECT_EQ(assigned.n_bits(), 16u);

    // init_array gives a wrapper a buffer of its own; the caller's buffer is left alone.
    const unsigned char src[2] = {0xFF, 0xFF};
    wrapper.init_array(src, 12);
    EXPECT_NE(wrapper.data(), buf);
    EXPECT_EQ(buf[0], 0x0F);

    wrapper.erase();
    EXPECT_EQ(wrapper.n_bits(), 0u);
    EXPECT_EQ(wrapper.data(), nullptr);
}

TEST(PgmBitArray, ResizeKeepsTheBufferAndItsUpperBits)
{
    PGM_BIT_ARRAY a(16, 0);
    a.copy(0xBEEFul, 0, 0, 16);
    // Kept to show that shortening does not move the data; pointers from data() stay good across
    // it.
    unsigned char* before = a.data();
    a.resize(4);
    EXPECT_EQ(a.data(), before);
    // Going back to 16 bits brings back all of 0xBEEF, so the 12 bits hidden by the shorter count
    // were not cleared. Whoever lengthens an array within its buffer gets old bits, not zeros.
    a.resize(16);
    EXPECT_EQ(a.get_data_in_word(0, 16), 0xBEEF);
    // The 17th bit needs a third byte; the old bits must move into the larger buffer, and the new
    // one reads as 0.
    a.resize(17);
    EXPECT_EQ(a.n_bytes_allocated(), 3u);
    EXPECT_EQ(a.get_data_in_dword(0, 17), 0xBEEFu);
}

TEST(PgmBitArray, ZeroLengthsAndEdges)
{
    PGM_BIT_ARRAY a(32, 0);
    a.copy(0xC0000000ul, 0, 0, 32);
    // Only bits 30 and 31 exist of the eight asked for, and both are 1.
    EXPECT_EQ(a.get_data_in_dword(30, 8), 3u);
    EXPECT_EQ(a.get_data_in_dword(40, 8), 0u);
    EXPECT_EQ(a.get_data_in_dword(32, 0), 0u);
    EXPECT_EQ(a.get_data_in_dword(0, 0), 0u);
    EXPECT_TRUE(a.copy(0xFFul, 32, 0, 0));  // nothing to write, at the very end

    PGM_BIT_ARRAY empty;
    EXPECT_EQ(PGM_BIT_ARRAY(empty).n_bits(), 0u);
    // A start equal to the length is allowed and gives an empty array; one further is a fatal
    // error, as the misuse test shows.
    EXPECT_EQ(PGM_BIT_ARRAY(a, 32).n_bits(), 0u);
    EXPECT_EQ(PGM_BIT_ARRAY(a, 5, 0).n_bits(), 0u);
    empty.cat(a, 32, 0);
    EXPECT_EQ(empty.n_bits(), 0u);
    // Without a count the rest of the source is taken, here only bit 31.
    empty.cat(a, 31);
    EXPECT_EQ(empty.n_bits(), 1u);
    EXPECT_TRUE(empty[0]);
    EXPECT_TRUE(a.compare(a, PGM_BIT_ARRAY(32, 1), 0));
}

TEST(PgmBitArray, CopyWritesWordBitsOrRefuses)
{
    PGM_BIT_ARRAY a(16, 0);
    // Takes bits 8 to 15 of the word, 0xAB, to bits 4 to 11: the B fills the upper half of the
    // first byte and the A the lower half of the second.
    EXPECT_TRUE(a.copy(0xABCDul, 4, 8, 8));
    EXPECT_EQ(bytes_of(a), (std::vector<unsigned char>{0xB0, 0x0A}));
    // 12 + 8 passes the 16 bits. The copy is refused as a whole; no part that would fit is
    // written.
    EXPECT_FALSE(a.copy(0xABCDul, 12, 0, 8));
    EXPECT_EQ(bytes_of(a), (std::vector<unsigned char>{0xB0, 0x0A}));
    // In 32 bits 0xFFFFFFF0 + 32 wraps to 16, which would look like a valid end for this array.
    EXPECT_FALSE(a.copy(0x1ul, 0xFFFFFFF0u, 0, 32));  // no wrap-around of the end index
}

TEST(PgmBitArray, CompareUsesTheMaskAndTheBitCount)
{
    unsigned char x[2] = {0x0F, 0xF0};
    unsigned char y[2] = {0x0B, 0x70};
    // The two differ in bit 2 (0x0F against 0x0B) and in bit 15 (0xF0 against 0x70).
    const PGM_BIT_ARRAY a(16, x), b(16, y);
    EXPECT_TRUE(a.compare(b, PGM_BIT_ARRAY(16, 0)));
    EXPECT_FALSE(a.compare(b, PGM_BIT_ARRAY(16, 1)));
    // The count of 2 compares bits 0 and 1 and so ends just before the first difference; 3
    // includes it.
    EXPECT_TRUE(a.compare(b, PGM_BIT_ARRAY(16, 1), 2));
    EXPECT_FALSE(a.compare(b, PGM_BIT_ARRAY(16, 1), 3));
    // Zeros in exactly bits 2 and 15, the two that differ.
    unsigned char m[2] = {0xFB, 0x7F};
    EXPECT_TRUE(a.compare(b, PGM_BIT_ARRAY(16, m)));

    // Long arrays: a difference in the last bit of the 8-byte words and in the tail.
    std::vector<unsigned char> p(21, 0x5A), q(21, 0x5A);
    // The top bit of byte 15 is bit 127, so a count of 127 just leaves it out.
    q[15] ^= 0x80;
    // 165 bits are 20 full bytes and 5 bits of the last one.
    const PGM_BIT_ARRAY lp(165, p.data()), lq(165, q.data()), all(165, 1);
    EXPECT_FALSE(lp.compare(lq, all));
    EXPECT_TRUE(lp.compare(lq, all, 127));
    q[15] ^= 0x80;
    q[20] ^= 0x40;  // bit 166: past the compared bits
    EXPECT_TRUE(lp.compare(lq, all));
}

TEST(PgmBitArray, FillsSetOnlyTheirBits)
{
    unsigned char one = 0xFF;
    PGM_BIT_ARRAY a(8, &one);
    a.init_partial_array(true, 3, 2);
    EXPECT_EQ(one, 0xF8);
    one = 0x00;
    // Bits 3 and 4 give 0x18. Without a count, as in the next call, the fill runs to the end: bits
    // 5 to 7, or 0xE0.
    a.init_partial_array(true, 3, 2);
    EXPECT_EQ(one, 0x18);
    one = 0x00;
    a.init_partial_array(true, 5);
    EXPECT_EQ(one, 0xE0);

    PGM_BIT_ARRAY b(20, 0);
    b.init_array(true, 13);
    EXPECT_EQ(b.get_data_in_dword(0, 20), 0x1FFFu);
    b.init_array(true);
    EXPECT_EQ(b.get_data_in_dword(0, 20), 0xFFFFFu);
    // Unlike the constructor, which fills whole bytes, this fill leaves bits 20 to 23 at 0.
    EXPECT_EQ(b.data()[2], 0x0F);  // bits past the count untouched
    b.init_array(false, 1000);     // more than the buffer: the whole count
    EXPECT_EQ(b.get_data_in_dword(0, 20), 0u);
    // A count beyond the array must not lengthen it.
    EXPECT_EQ(b.n_bits(), 20u);
}

TEST(PgmBitArray, MisuseIsAFatalInternalError)
{
    PGM_BIT_ARRAY a(16, 0);
    unsigned char buf[4] = {};
    // 16 is the first index outside. The cases below also sit close to their limits, such as 30 +
    // 3 = 33 of 32 bits or 10 + 7 = 17 of 16.
    expect_fatal("index < m_n_bits", [&] { (void)a[16]; });
    expect_fatal("n_bits <= sizeof(DWORD)*8", [&] { a.get_data_in_dword(0, 33); });
    expect_fatal("n_bits <= sizeof(WORD)*8", [&] { a.get_data_in_word(0, 17); });
    expect_fatal("(src_start_index + n_bits) <= sizeof(DWORD)*8", [&] { a.copy(0, 0, 30, 3); });
    expect_fatal("(start_index + m_n_bits) <= bit_array.m_n_bits", [&] { PGM_BIT_ARRAY b(a, 10, 7); });
    // Without a count the length is the rest of the source, which a start past the end would make
    // negative.
    expect_fatal("(start_index + m_n_bits) <= bit_array.m_n_bits", [&] { PGM_BIT_ARRAY b(a, 17); });
    // The count has to be refused before anything is copied, since buf has only 4 bytes.
    expect_fatal("n_bits != UINT_MAX", [&] { PGM_BIT_ARRAY b(buf, 0xFFFFFFFFu, 0); });
    expect_fatal("(n_bits + start_index) <= m_n_bits", [&] { a.init_partial_array(true, 10, 7); });
    expect_fatal("(start_index + n_bits) <= bit_array.m_n_bits", [&] { a.cat(PGM_BIT_ARRAY(8, 0), 4, 5); });
}

// ---------------------------------------------------------------------------
// PGM_BIT
// ---------------------------------------------------------------------------
TEST(PgmBit, ProxyStepsWithinItsLimitAndWritesThrough)
{
    unsigned char b[1] = {0x05};
    // 0x05 sets bits 0 and 2 and leaves bit 1 clear, so each position of the proxy can be told
    // from its neighbour.
    PGM_BIT_ARRAY a(3, b);
    PGM_BIT bit = a[2];
    EXPECT_TRUE(bit);
    ++bit;  // index 3 = limit
    // Stays at the limit. Had it gone to 4, the step back would end at 3 and not at 2.
    ++bit;
    // The returned proxy still stands at the limit, where there is no bit to read, so it is never
    // evaluated.
    PGM_BIT last = bit--;
    EXPECT_TRUE(static_cast<bool>(bit));  // back at index 2
    bit.prev().prev().prev();           // stops at 0
    EXPECT_TRUE(bit);
    // The proxy stands at bit 0, so 0x05 becomes 0x04 in the wrapped byte.
    bit = false;
    EXPECT_EQ(b[0], 0x04);
    // next() moves the proxy to bit 1, which then takes the value 1 of bit 2: 0x04 becomes 0x06.
    bit.next() = a[2];  // copies the value, not the proxy
    EXPECT_EQ(b[0], 0x06);
    (void)last;

    // Without an array the proxy refers to a value byte of its own and cannot be moved off it.
    PGM_BIT alone(true);
    EXPECT_TRUE(alone);
    ++alone;  // limit 0
    EXPECT_TRUE(alone);
    alone = false;
    EXPECT_FALSE(alone);
    // The copy refers to the original's byte, so the original has to outlive it.
    PGM_BIT copy(alone);
    copy = true;  // designates the original's value byte
    EXPECT_TRUE(alone);
}

// ---------------------------------------------------------------------------
// PGM_JTAG_INFO
// ---------------------------------------------------------------------------
TEST(PgmJtagInfo, IdcodesMatchUnderTheirMasks)
{
    PGM_JTAG_INFO info(10, 0x020B10DDu, 0x0FFFFFFFu, 0x155, 0x3FF, 7);
    EXPECT_EQ(info.ir_length(), 10u);
    EXPECT_EQ(info.ir_capture(), 0x155u);
    EXPECT_EQ(info.ir_capture_mask(), 0x3FFu);
    EXPECT_EQ(info.jsrv_flags(), 7u);
    EXPECT_FALSE(info.allow_none());
    EXPECT_TRUE(info.compare_idcode(0x720B10DDu));   // differs only where the mask is 0
    EXPECT_FALSE(info.compare_idcode(0x020B10DCu));
    // A mask of 0 would accept any code if it counted; the code differs in its low bits, so the
    // entry's own mask must reject it.
    EXPECT_FALSE(info.compare_idcode(PGM_IDCODE{0x020B10DEu, 0}));  // the argument's mask is not used

    // The lowest bits come first, so these bytes are 0x020B10DD. An array of any length but 32 is
    // refused.
    unsigned char word[4] = {0xDD, 0x10, 0x0B, 0x02};
    EXPECT_TRUE(info.compare_idcode(PGM_BIT_ARRAY(32, word)));
    expect_fatal("idcode.n_bits() == 32", [&] { info.compare_idcode(PGM_BIT_ARRAY(31, word)); });

    PGM_JTAG_INFO any(4, true, 1, 3, 0);
    EXPECT_TRUE(any.allow_none());
    EXPECT_EQ(any.n_idcodes(), 0ul);
    // An empty list matches nothing: allow_none does not turn into a match.
    EXPECT_FALSE(any.compare_idcode(0u));
    any.add_idcode(0x1234u, 0);
    EXPECT_TRUE(any.compare_idcode(0xFFFFFFFFu));  // mask 0 accepts everything
}

TEST(PgmJtagInfo, IdcodeListKeepsOrderAndDeletesEveryCopy)
{
    PGM_JTAG_INFO info(2, true, 1, 3, 0);
    info.add_idcode(1, 0xF);
    info.add_idcode(PGM_IDCODE{2, 0xF});
    info.add_idcode(2, 0xF);
    info.add_idcode(2, 0xE);
    // Goes before the others, so the list is now 9, 1, 2, 2 under the mask 0xF and then 2 under
    // 0xE.
    info.add_front_idcode(9, 0xF);
    ASSERT_EQ(info.n_idcodes(), 5ul);
    EXPECT_EQ(info.idcode(0).m_idcode, 9u);
    // Code and mask must both agree: the two equal entries go, and the 2 under the mask 0xE stays.
    info.del_idcode(2, 0xF);
    ASSERT_EQ(info.n_idcodes(), 3ul);
    EXPECT_EQ(info.idcode(1).m_idcode, 1u);
    EXPECT_EQ(info.idcode(2).m_mask, 0xEu);
    info.del_idcode(PGM_IDCODE{2, 0xE});
    EXPECT_EQ(info.n_idcodes(), 2ul);
    // An index past the end is no error here but gives an entry of zeros, so callers have to
    // compare with n_idcodes() to tell it from a real one.
    const PGM_IDCODE past = info.idcode(2);
    EXPECT_EQ(past.m_idcode, 0u);
    EXPECT_EQ(past.m_mask, 0u);
}

TEST(PgmJtagInfo, SlotsStartOnTheOwnBypassPatternAndCopiesKeepTheirOwn)
{
    PGM_JTAG_INFO* source = new PGM_JTAG_INFO(10, 0x1u, 0xFFFFFFFFu, 1, 3, 0);
    const PGM_BIT_ARRAY other(10, 0);
    // No slot is null after construction: an instruction that nobody has set acts as BYPASS.
    for (int i = 0; i < PGM_INSTR_MAX; ++i)
        EXPECT_EQ(source->instr(static_cast<PGM_INSTR_NAME>(i)), source->bypass_pattern());
    // BYPASS is all ones over the instruction length, here 10 bits.
    EXPECT_EQ(source->instr(BYPASS)->get_data_in_word(0, 16), 0x3FF);
    // The slot only points to the pattern. It is a local, so neither object may delete it, and it
    // has to outlive both.
    source->m_instr[PGM_INSTR_5] = &other;

    const PGM_JTAG_INFO copy(*source);
    // Deleted before the copy is read: a slot still pointing at the source's bypass pattern would
    // now dangle. The copy must have turned such slots to its own pattern and kept the foreign one
    // as it was.
    delete source;
    EXPECT_EQ(copy.instr(BYPASS), copy.bypass_pattern());
    EXPECT_EQ(copy.instr(BYPASS)->get_data_in_word(0, 16), 0x3FF);
    EXPECT_EQ(copy.instr(PGM_INSTR_5), &other);
    EXPECT_EQ(copy.n_idcodes(), 1ul);

    PGM_JTAG_INFO target(0, true, 0, 0, 0);
    EXPECT_EQ(target.instr(BYPASS)->n_bits(), 0u);
    // Copies can only be constructed; an assignment compiles but ends in the fatal error.
    expect_fatal("PGM_JTAG_INFO : copy not allowed", [&] { target = copy; });
}

// ---------------------------------------------------------------------------
// PGM_JTAG_BSR
// ---------------------------------------------------------------------------
TEST(PgmJtagBsr, SettingsNamesAndEditableFlags)
{
    // Four cells with polarity 0 and, within each cell's three bits, the input at 0, the output
    // enable at 1 and the output at 2.
    PGM_JTAG_BSR bsr(4, 0, 0, 1, 2);
    EXPECT_EQ(bsr.n_bsr_cells(), 4u);
    EXPECT_EQ(bsr.get_default_bsr_setting(), 'Z');
    EXPECT_FALSE(bsr.use_isp_clamp());
    for (unsigned i = 0; i < 4; ++i)
    {
        EXPECT_EQ(bsr.get_bsr_setting(i), 'Z');
        EXPECT_STREQ(bsr.get_pin_name(i), "NC");
        EXPECT_EQ(bsr.get_user_name(i), nullptr);
        EXPECT_FALSE(bsr.get_is_editable(i));
    }
    // Names are compared without regard to case. All four pins are still "NC", and the first one
    // is returned.
    EXPECT_EQ(bsr.get_bsr_index("nc"), 0u);
    EXPECT_EQ(bsr.get_bsr_index(""), PGM_JTAG_BSR::ILLEGAL_INDEX);
    EXPECT_EQ(bsr.get_bsr_index(nullptr), PGM_JTAG_BSR::ILLEGAL_INDEX);
    EXPECT_EQ(bsr.get_bsr_index("A1"), PGM_JTAG_BSR::ILLEGAL_INDEX);

    const struct { char in; char out; } cases[] = {{'0', '0'}, {'1', '1'}, {'S', 'S'}, {'s', 'S'}, {'Z', 'Z'}, {'z', 'Z'}};
    for (const auto& c : cases)
    {
        bsr.set_bsr_setting(3, c.in);
        EXPECT_EQ(bsr.get_bsr_setting(3), c.out) << c.in;
        // One cell that is not 'Z' is enough to turn the clamp on. Only cell 3 changes here, so
        // the closing 'Z' cases must turn it off again.
        EXPECT_EQ(bsr.use_isp_clamp(), c.out != 'Z') << c.in;
    }
    bsr.set_is_editable(2, true);
    bsr.set_user_name(2, "led");
    bsr.set_default_bsr_setting('1');

    PGM_JTAG_BSR copy(bsr);
    // Begins with another cell count and polarity, so the assignment has to replace the arrays and
    // not just overwrite them.
    PGM_JTAG_BSR assigned(1, 2, 0, 1, 2);
    assigned = bsr;
    // The change comes after both copies. Had they kept the source's string pointer, they would
    // not show "led" any more.
    bsr.set_user_name(2, "changed");
    for (const PGM_JTAG_BSR* r : {&copy, &assigned})
    {
        EXPECT_TRUE(r->get_is_editable(2));
        EXPECT_STREQ(r->get_user_name(2), "led");
        EXPECT_EQ(r->get_default_bsr_setting(), '1');
        EXPECT_EQ(r->n_bsr_cells(), 4u);
        EXPECT_EQ(r->get_oe_offset(3), 1u);
    }

    expect_fatal("PGM_JTAG_BSR : Invalid BSR state", [&] { bsr.set_bsr_setting(0, 'x'); });
    expect_fatal("index < m_n_bsr_cells", [&] { bsr.get_bsr_setting(4); });
    expect_fatal("index < m_n_bsr_cells", [&] { bsr.set_is_editable(4, true); });
    expect_fatal("index < m_n_bsr_cells", [&] { bsr.get_input_offset(4); });
    // A cell count whose triples do not fit 32 bits is refused before anything is sized by it.
    expect_fatal("n_bsr_cells * 3 < UINT_MAX", [] { PGM_JTAG_BSR(0x55555555u, 0, 0, 1, 2); });

    // With no cells there is no setting to clamp and no pin to find, not even the default name.
    PGM_JTAG_BSR none(0, 0, 0, 1, 2);
    EXPECT_FALSE(none.use_isp_clamp());
    EXPECT_EQ(none.get_bsr_index("NC"), PGM_JTAG_BSR::ILLEGAL_INDEX);
}

TEST(PgmJtagBsr, VectorFollowsThePolarityOfTheOutputEnable)
{
    // (input, output enable, output) of pin i are bits 3i, 3i + 1, 3i + 2.
    struct CASE
    {
        unsigned char polarity;
        bool mark_samples;
        // Read from the right: the lowest three bits are pin 0, and within a group the digits are
        // output, output enable, input.
        unsigned expected;  // bits of the 4 pins '0', '1', 'Z', 'S'
    };
    const CASE cases[] = {
        // active-high enable: '0' = 010, '1' = 110, 'Z' = 000, marked 'S' = 001 (output 0, oe 0, input 1)
        {0, true, 0b001'000'110'010},
        // active-low enable (polarity mask 2): enable is 0, disable 1
        {2, true, 0b011'010'100'000},
    };
    for (const CASE& c : cases)
    {
        PGM_JTAG_BSR bsr(4, c.polarity, 0, 1, 2);
        bsr.set_bsr_setting(0, '0');
        bsr.set_bsr_setting(1, '1');
        bsr.set_bsr_setting(2, 'Z');
        bsr.set_bsr_setting(3, 'S');
        // The caller sizes the vector, three bits for each of the four cells.
        PGM_BIT_ARRAY v(12, 0);
        bsr.make_bsr_vector(v, c.mark_samples);
        EXPECT_EQ(v.get_data_in_word(0, 12), c.expected) << int(c.polarity);
    }

    // A sampled pin driven out: the sampled input value goes to the output when the
    // vector's output enable is not yet enabled.
    PGM_JTAG_BSR bsr(1, 0, 0, 1, 2);
    bsr.set_bsr_setting(0, 'S');
    PGM_BIT_ARRAY v(3, 0);
    v[0] = true;  // input 1, output enable disabled
    bsr.make_bsr_vector(v, false);
    // The output has taken the sampled 1, the enable is on and the input bit is cleared.
    EXPECT_EQ(v.get_data_in_word(0, 3), 0b110);
    // Clears the whole vector, so nothing of the first result is left.
    v.init_array(false);
    v[1] = true;  // already enabled: the output is kept
    v[0] = true;
    bsr.make_bsr_vector(v, false);
    // With the enable already on, the input's 1 does not reach the output, which stays 0; the
    // input bit is cleared as before.
    EXPECT_EQ(v.get_data_in_word(0, 3), 0b010);

    // Cell 0 needs index 2 for its output, and 2 bits end at index 1. The vector is not
    // lengthened; the array's own index check stops the call.
    PGM_BIT_ARRAY short_vector(2, 0);
    expect_fatal("index < m_n_bits", [&] { bsr.make_bsr_vector(short_vector, true); });
}
