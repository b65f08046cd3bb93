// Bit vectors made together from one slab: each behaves as a vector with a buffer of its own.
#include "pgmio_bit_vector_slab.h"

#include "msg_test.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace
{
typedef std::vector<unsigned char> SLAB_BYTES;

SLAB_BYTES slab_vector_bytes(const PGMIO_BIT_VECTOR& v)
{
    return SLAB_BYTES(v.get_base_address(), v.get_base_address() + (v.get_bit_size() + 7) / 8);
}
}  // namespace

// Vectors start all 0 with the slab's size and their own kind; each is written whole (its last
// byte too) without touching its neighbours; copies and new buffers are independent; they are
// deleted in any order, some after the slab and some on another thread.
TEST(PgmioBitVectorSlab, VectorsBehaveAsVectorsWithTheirOwnBuffers)
{
    for (std::uint32_t bits : {1u, 7u, 8u, 63u, 3168u, 3175u})
    {
        SCOPED_TRACE(bits);
        const std::uint32_t bytes = (bits + 7) / 8;
        std::vector<PGMIO_BIT_VECTOR*> made;
        {
            PGMIO_BIT_VECTOR_SLAB slab(40, bits);
            for (int i = 0; i < 40; ++i)
            {
                made.push_back(slab.make(i % 2 ? PGMIO_CORE_FRAME : PGMIO_POSTAMBLE));
                ASSERT_EQ(made.back()->get_bit_size(), bits);
                EXPECT_EQ(made.back()->get_type(), i % 2 ? PGMIO_CORE_FRAME : PGMIO_POSTAMBLE);
                EXPECT_EQ(slab_vector_bytes(*made.back()), SLAB_BYTES(bytes, 0));
            }
            EXPECT_FATAL_INTERNAL_ERROR(slab.make(PGMIO_CORE_FRAME), "m_made < m_count", "PGMIO");
        }  // the slab goes before its vectors
        for (std::size_t i = 0; i < made.size(); ++i)
            std::memset(made[i]->get_base_address(), int(i + 1), bytes);
        for (std::size_t i = 0; i < made.size(); ++i)
            ASSERT_EQ(slab_vector_bytes(*made[i]), SLAB_BYTES(bytes, static_cast<unsigned char>(i + 1))) << i;

        const PGMIO_BIT_VECTOR copy(*made[3]);
        const SLAB_BYTES other(bytes + 2, 0xA5);
        made[5]->reset_data(std::uint64_t(bytes + 2) * 8, other.data());
        std::memset(made[3]->get_base_address(), 0x3C, bytes);
        std::memset(made[4]->get_base_address(), 0x4D, bytes);
        EXPECT_EQ(slab_vector_bytes(copy), SLAB_BYTES(bytes, 4));
        EXPECT_EQ(slab_vector_bytes(*made[5]), other);
        EXPECT_EQ(slab_vector_bytes(*made[6]), SLAB_BYTES(bytes, 7));

        std::shuffle(made.begin(), made.end(), std::mt19937(bits));
        std::thread other_thread([first = made.begin(), half = made.begin() + 20] {
            std::for_each(first, half, [](PGMIO_BIT_VECTOR* v) { delete v; });
        });
        std::for_each(made.begin() + 20, made.end(), [](PGMIO_BIT_VECTOR* v) { delete v; });
        other_thread.join();
    }
}

// Image-sized slabs one after another, where the allocator may hand a later one the memory an
// earlier one gave up: every vector starts all 0 whatever its slice held before.
TEST(PgmioBitVectorSlab, LaterSlabsStartCleared)
{
    for (std::uint32_t count : {12000u, 11000u, 12000u, 9000u})
    {
        SCOPED_TRACE(count);
        std::vector<std::unique_ptr<PGMIO_BIT_VECTOR>> made;
        PGMIO_BIT_VECTOR_SLAB slab(count, 3168);
        for (std::uint32_t i = 0; i < count; ++i)
        {
            made.emplace_back(slab.make(PGMIO_CORE_FRAME));
            ASSERT_EQ(slab_vector_bytes(*made.back()), SLAB_BYTES(396, 0)) << i;
            std::memset(made.back()->get_base_address(), 0xEE, 396);
        }
    }
}

// A slab of no vectors or of vectors of no bits takes no memory and still makes its count.
TEST(PgmioBitVectorSlab, EmptySlabs)
{
    PGMIO_BIT_VECTOR_SLAB none(0, 3168);
    EXPECT_FATAL_INTERNAL_ERROR(none.make(PGMIO_CORE_FRAME), "m_made < m_count", "PGMIO");
    PGMIO_BIT_VECTOR_SLAB empty(2, 0);
    for (int i = 0; i < 2; ++i)
    {
        const std::unique_ptr<PGMIO_BIT_VECTOR> v(empty.make(PGMIO_PADDING_FRAME));
        EXPECT_EQ(v->get_bit_size(), 0u);
        EXPECT_EQ(v->get_base_address(), nullptr);
    }
}
