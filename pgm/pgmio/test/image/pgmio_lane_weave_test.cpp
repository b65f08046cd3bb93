// The eight-lane weave: the wide and the plain form against the layout's definition, output
// bit i + 8 * k is bit k of lane i.
#include "pgmio_lane_weave.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

TEST(PgmioLaneWeave, BothFormsEqualTheDefinition)
{
    std::mt19937_64 rng(815);
    for (const std::size_t count : {std::size_t(1), std::size_t(3), std::size_t(64), std::size_t(257)})
    {
        SCOPED_TRACE(count);
        std::vector<std::uint64_t> words(8 * count);
        for (std::uint64_t& w : words)
            w = rng();
        words[0] = 0;  // a run of zeros and one of ones beside the random words
        words[1] = ~std::uint64_t(0);
        std::vector<unsigned char> expected(64 * count, 0);
        for (std::size_t w = 0; w < count; ++w)
            for (unsigned lane = 0; lane < 8; ++lane)
                for (unsigned k = 0; k < 64; ++k)
                    if ((words[8 * w + lane] >> k) & 1u)
                    {
                        const std::size_t bit = lane + 8 * (64 * w + k);
                        expected[bit / 8] |= static_cast<unsigned char>(1u << (bit % 8));
                    }
        std::vector<unsigned char> wide(64 * count + 1, 0xA5), plain(64 * count + 1, 0xA5);
        pgmio_weave_eight_lanes(wide.data(), words.data(), count);
        pgmio_weave_eight_lanes_plain(plain.data(), words.data(), count);
        EXPECT_EQ(std::vector<unsigned char>(wide.begin(), wide.end() - 1), expected);
        EXPECT_EQ(std::vector<unsigned char>(plain.begin(), plain.end() - 1), expected);
        EXPECT_EQ(wide.back(), 0xA5);  // nothing written past the output
        EXPECT_EQ(plain.back(), 0xA5);
    }
}
