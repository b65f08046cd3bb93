// Bit vectors: constructors, copies and stitches.
#include "pgmio_bit_vector.h"

#include "msg_test.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <random>
#include <vector>

namespace
{
typedef std::vector<unsigned char> BYTES;

// Rounds the bit size up to whole bytes, so 12 bits give two bytes and the unused high bits of the
// last byte take part in each comparison.
BYTES bit_vector_bytes_of(const PGMIO_BIT_VECTOR& v)
{
    return BYTES(v.get_base_address(), v.get_base_address() + (v.get_bit_size() + 7) / 8);
}

// Bit i is bit i % 8 of byte i / 8, lowest bit first: i = 9 reads bit 1 of byte 1.
bool vector_bit(const unsigned char* data, std::size_t i)
{
    return (data[i / 8] >> (i % 8)) & 1u;
}
}  // namespace

TEST(PgmioBitVector, Constructors)
{
    // The fill covers whole bytes: the four bits past bit 11 are expected to be 1 as well.
    const PGMIO_BIT_VECTOR ones(12, true, PGMIO_CORE_FRAME);
    EXPECT_EQ(bit_vector_bytes_of(ones), (BYTES{0xFF, 0xFF}));
    EXPECT_EQ(ones.get_type(), PGMIO_CORE_FRAME);
    EXPECT_EQ(ones.get_padding(), 0u);

    const PGMIO_BIT_VECTOR value(5, 99, 0x16, PGMIO_OPTION_FRAME);
    EXPECT_EQ(bit_vector_bytes_of(value), BYTES{0x16});
    EXPECT_FATAL_INTERNAL_ERROR(PGMIO_BIT_VECTOR(33, 0, 0, PGMIO_OPTION_FRAME), "m_bit_size <= 32", "PGMIO");

    // The first character is bit 0, so the ones at positions 2 and 3 give 0x0C, not 0x03.
    const PGMIO_BIT_VECTOR text(4, std::string("0011"), PGMIO_GENERAL_BV_FRAME);
    EXPECT_EQ(bit_vector_bytes_of(text), BYTES{0x0C});
    EXPECT_FATAL_INTERNAL_ERROR(PGMIO_BIT_VECTOR(5, std::string("0011"), PGMIO_GENERAL_BV_FRAME),
                                "binary_string.length() == m_bit_size", "PGMIO");
    {
        // A character other than 0 or 1 is reported without ending the program. Reading stops
        // there, so the three ones after the x stay out and 0x03 remains.
        MSG_TEST_CAPTURE capture;
        const PGMIO_BIT_VECTOR stopped(6, std::string("11x111"), PGMIO_GENERAL_BV_FRAME);
        EXPECT_EQ(bit_vector_bytes_of(stopped), BYTES{0x03});
        ASSERT_EQ(msg_test_count(MSG_TEST_INTERNAL_ERROR), 1u);
        EXPECT_EQ(msg_test_get_messages()[0].text, "ch == '0'");
        EXPECT_FALSE(msg_test_get_messages()[0].fatal);
    }

    // Each member is given a value of its own, so a member that the copy constructor dropped would
    // show below.
    PGMIO_BIT_VECTOR marked(16, false, PGMIO_CFF_FRAME);
    marked.set_padding(3);
    marked.set_fbgen_block_type(33);
    marked.set_compressed_only(true);
    marked.get_base_address()[1] = 0x42;
    const PGMIO_BIT_VECTOR copy(marked);
    EXPECT_EQ(bit_vector_bytes_of(copy), (BYTES{0, 0x42}));
    // The copy must own separate storage; a shared buffer would be released by both destructors.
    EXPECT_NE(copy.get_base_address(), marked.get_base_address());
    EXPECT_EQ(copy.get_padding(), 3u);
    EXPECT_EQ(copy.get_fbgen_block_type(), 33u);
    EXPECT_TRUE(copy.is_compressed_only());
    EXPECT_EQ(copy.get_type(), PGMIO_CFF_FRAME);

    EXPECT_STREQ(pgmio_bit_vector_type_debug_name(PGMIO_POSTAMBLE), "PGMIO POSTAMBLE FRAME");
    EXPECT_STREQ(pgmio_bit_vector_type_debug_name(PGMIO_BIT_VECTOR_TYPE(19)), "");
}

TEST(PgmioBitVector, BitCopies)
{
    // Bit 0 lands on bit 7, giving 0x80. With the last argument false the complement is written,
    // giving 0x7F.
    const unsigned char one = 0x01;
    unsigned char out = 0;
    PGMIO_BIT_VECTOR::reverse_bit_copy(&one, 0, &out, 0, 8, true);
    EXPECT_EQ(out, 0x80);
    PGMIO_BIT_VECTOR::reverse_bit_copy(&one, 0, &out, 0, 8, false);
    EXPECT_EQ(out, 0x7F);

    // Source bits 4 to 11 are the ones. Destination bits 0, 1 and 10 to 15 lie outside the copied
    // range and must keep their values, which is why the two destination bytes start out
    // different.
    const unsigned char src[2] = {0xF0, 0x0F};
    unsigned char dst[2] = {0x00, 0xFF};
    PGMIO_BIT_VECTOR::bit_copy(src, 4, dst, 2, 8, true);  // eight ones at bits 2..9
    EXPECT_EQ(dst[0], 0xFC);
    EXPECT_EQ(dst[1], 0xFF);
    PGMIO_BIT_VECTOR::bit_copy(src, 4, dst, 2, 8, false);  // their complements
    EXPECT_EQ(dst[0], 0x00);
    EXPECT_EQ(dst[1], 0xFC);

    // The three pattern bits 0, 1, 1 go to bits 1 to 3, which adds 0x0C. Bits 0 and 7 were set
    // before and stay: 0x81 | 0x0C = 0x8D.
    unsigned char ored[1] = {0x81};
    const unsigned char pattern[1] = {0x06};
    PGMIO_BIT_VECTOR::bit_set(pattern, 0, ored, 1, 3);
    EXPECT_EQ(ored[0], 0x8D);
}

TEST(PgmioBitVector, StitchesKeepDequeOrder)
{
    // The joined value is 0b101 + (0b110011 << 3) = 0x19D, stored low byte first.
    PGMIO_BIT_VECTOR a(3, 0, 0b101, PGMIO_CORE_FRAME);
    PGMIO_BIT_VECTOR b(6, 0, 0b110011, PGMIO_CORE_FRAME);
    std::unique_ptr<PGMIO_BIT_VECTOR> bits(PGMIO_BIT_VECTOR::bit_stitch({&a, &b}));
    EXPECT_EQ(bits->get_bit_size(), 9u);
    EXPECT_EQ(bits->get_type(), PGMIO_GENERAL_BV_FRAME);
    EXPECT_EQ(bit_vector_bytes_of(*bits), (BYTES{0x9D, 0x01}));  // bit 3 is bit 0 of b

    // The flag puts a 32-bit length in front, low byte first. It counts the 24 data bits (0x18)
    // and not itself, while the vector's own size is 32 + 24 = 56. The reverse stitch turns round
    // the order of the vectors, not the bytes inside each.
    PGMIO_BIT_VECTOR w(16, 0, 0x2211, PGMIO_CORE_FRAME);
    PGMIO_BIT_VECTOR x(8, 0, 0x33, PGMIO_CORE_FRAME);
    std::unique_ptr<PGMIO_BIT_VECTOR> bytes(PGMIO_BIT_VECTOR::byte_stitch({&w, &x}, true));
    EXPECT_EQ(bit_vector_bytes_of(*bytes), (BYTES{0x18, 0, 0, 0, 0x11, 0x22, 0x33}));
    EXPECT_EQ(bytes->get_bit_size(), 56u);
    std::unique_ptr<PGMIO_BIT_VECTOR> reversed(PGMIO_BIT_VECTOR::reverse_byte_stitch({&w, &x}, false));
    EXPECT_EQ(bit_vector_bytes_of(*reversed), (BYTES{0x33, 0x11, 0x22}));

    // An empty deque still yields a vector, and the length prefix is still written, as four zero
    // bytes.
    std::unique_ptr<PGMIO_BIT_VECTOR> empty(PGMIO_BIT_VECTOR::bit_stitch({}));
    EXPECT_EQ(empty->get_bit_size(), 0u);
    std::unique_ptr<PGMIO_BIT_VECTOR> empty_length(PGMIO_BIT_VECTOR::byte_stitch({}, true));
    EXPECT_EQ(bit_vector_bytes_of(*empty_length), (BYTES{0, 0, 0, 0}));

    // Byte stitching needs whole bytes, and a has three bits.
    EXPECT_FATAL_INTERNAL_ERROR(PGMIO_BIT_VECTOR::byte_stitch({&w, &a}, false), "buffer_bit_size % 8 == 0", "PGMIO");
}

TEST(PgmioBitVector, BitStitchAgreesWithABitByBitJoin)
{
    std::mt19937 random(5);
    std::deque<PGMIO_BIT_VECTOR*> frames;
    std::vector<bool> expected;
    // The sizes put the joins at bits 1, 8, 72, 137 and so on, both on and off byte boundaries,
    // and include an empty frame that must add nothing.
    for (unsigned size : {1u, 7u, 64u, 65u, 0u, 130u, 3u, 1001u, 9u})
    {
        // The vector starts as zeros, so the loop has just the one bits to set. The deque holds
        // plain pointers, and the test deletes them at the end.
        auto* frame = new PGMIO_BIT_VECTOR(size, false, PGMIO_CORE_FRAME);
        for (unsigned i = 0; i < size; ++i)
        {
            const bool value = random() & 1u;
            if (value)
                frame->get_base_address()[i / 8] |= static_cast<unsigned char>(1u << (i % 8));
            expected.push_back(value);
        }
        frames.push_back(frame);
    }
    std::unique_ptr<PGMIO_BIT_VECTOR> joined(PGMIO_BIT_VECTOR::bit_stitch(frames));
    // This must stop the test on a mismatch, or the loop below could read past the end of the
    // joined vector.
    ASSERT_EQ(joined->get_bit_size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(vector_bit(joined->get_base_address(), i), expected[i]) << i;
    for (PGMIO_BIT_VECTOR* frame : frames)
        delete frame;
}

TEST(PgmioBitVector, StitchesPastTheBitCountRangeAreFatal)
{
    // Sizes are summed before anything is allocated: 16 x 2^28 bits is 2^32.
    PGMIO_BIT_VECTOR big(1ul << 28, false, PGMIO_CORE_FRAME);
    // One vector of 32 MiB is listed sixteen times, so the sum reaches the limit without 512 MiB
    // of storage.
    const std::deque<PGMIO_BIT_VECTOR*> sixteen(16, &big);
    EXPECT_FATAL_INTERNAL_ERROR(PGMIO_BIT_VECTOR::bit_stitch(sixteen), "total <= 0xFFFFFFFFull", "PGMIO");
    EXPECT_FATAL_INTERNAL_ERROR(PGMIO_BIT_VECTOR::reverse_byte_stitch(sixteen, false),
                                "total + prefix <= 0xFFFFFFFFull", "PGMIO");
    // 2^32 - 8 bits fit; the 32-bit length in front does not.
    PGMIO_BIT_VECTOR rest((1ul << 32) - 8 - 15 * (1ul << 28), false, PGMIO_CORE_FRAME);
    std::deque<PGMIO_BIT_VECTOR*> almost(15, &big);
    almost.push_back(&rest);
    EXPECT_FATAL_INTERNAL_ERROR(PGMIO_BIT_VECTOR::byte_stitch(almost, true), "total + prefix <= 0xFFFFFFFFull",
                                "PGMIO");
}
