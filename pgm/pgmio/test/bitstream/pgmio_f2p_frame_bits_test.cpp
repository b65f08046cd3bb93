// Bits of frames: a batch of frames filled from a placement table equals the table's
// definition bit by bit (frame f takes image bit base + f ascending, base - f - 1 descending,
// ORed into its frame bit), whatever the table's order, for whole and partial frame bytes,
// byte-aligned and unaligned image positions and short last batches; a field written into a
// frame (its value's bits, then zeros) leaves every other bit as it was.
#include "pgmio_f2p_form_internal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace
{
bool place_batch_test_bit(const std::vector<unsigned char>& bytes, std::uint64_t i)
{
    return ((bytes[i / 8] >> (i % 8)) & 1u) != 0;
}
}  // namespace

TEST(PgmioF2pPlaceBatch, FramesEqualTheTableBitByBit)
{
    std::mt19937 rng(1512);
    const std::uint32_t frame_bytes = 40;
    const std::uint64_t image_bits = 8 * 4096;
    std::vector<unsigned char> image(image_bits / 8);
    for (unsigned char& b : image)
        b = static_cast<unsigned char>(rng());
    for (const bool ascending : {true, false})
        for (const bool ordered : {true, false})
        {
            // Whole frame bytes, bytes with a few bits, one bit left out of a byte; no bit twice.
            std::vector<PGMIO_F2P_PLACEMENT> table;
            for (std::uint32_t byte = 0; byte < frame_bytes; ++byte)
                for (std::uint8_t shift = 0; shift < 8; ++shift)
                    if (byte % 3 != 2 || rng() % 3 == 0)
                    {
                        if (byte == 7 && shift == 5)
                            continue;
                        const std::uint64_t base = 200 + rng() % (image_bits - 400);
                        table.push_back({byte, shift, base});
                    }
            std::shuffle(table.begin(), table.end(), rng);
            if (ordered)
                pgmio_f2p_order_placements(table);
            for (const auto& [f0, n] : {std::pair<std::uint32_t, unsigned>{0, 64}, {64, 64}, {128, 37}, {3, 1}})
            {
                SCOPED_TRACE(::testing::Message() << "ascending " << ascending << " ordered " << ordered << " f0 " << f0
                                                  << " n " << n);
                std::vector<std::vector<unsigned char>> frames(n, std::vector<unsigned char>(frame_bytes));
                std::vector<unsigned char*> bytes;
                for (auto& frame : frames)
                {
                    for (unsigned char& b : frame)
                        b = static_cast<unsigned char>(rng() & rng());  // bits already set stay set
                    bytes.push_back(frame.data());
                }
                std::vector<std::vector<unsigned char>> expected = frames;
                for (const PGMIO_F2P_PLACEMENT& p : table)
                    for (unsigned j = 0; j < n; ++j)
                    {
                        const std::uint64_t from = ascending ? p.src_base + f0 + j : p.src_base - (f0 + j) - 1;
                        if (place_batch_test_bit(image, from))
                            expected[j][p.dst_byte] |= static_cast<unsigned char>(1u << p.dst_shift);
                    }
                pgmio_f2p_place_batch(table, ascending, image.data(), f0, n, bytes.data());
                EXPECT_EQ(frames, expected);
            }
        }
}

TEST(PgmioF2pPutBits, FieldTakesValueThenZerosAndNothingElse)
{
    std::mt19937 rng(77);
    for (const std::uint64_t pos : {0u, 1u, 7u, 8u, 13u})
        for (const std::uint32_t n : {0u, 1u, 7u, 8u, 31u, 32u, 33u, 70u, 200u})
        {
            SCOPED_TRACE(::testing::Message() << "pos " << pos << " n " << n);
            std::vector<unsigned char> data(48);
            for (unsigned char& b : data)
                b = static_cast<unsigned char>(rng());
            const std::uint32_t value = static_cast<std::uint32_t>(rng());
            std::vector<unsigned char> expected = data;
            for (std::uint64_t i = 0; i < n; ++i)
            {
                const std::uint64_t b = pos + i;
                expected[b / 8] = static_cast<unsigned char>(expected[b / 8] & ~(1u << (b % 8)));
                if (i < 32 && ((value >> i) & 1u))
                    expected[b / 8] = static_cast<unsigned char>(expected[b / 8] | (1u << (b % 8)));
            }
            pgmio_f2p_put_bits(data.data(), pos, n, value);
            EXPECT_EQ(data, expected);
        }
}
