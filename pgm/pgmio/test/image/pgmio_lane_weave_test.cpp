// The eight-lane weave and its reverse for 32-bit words: the wide and the plain form against
// the layout's definition (output bit i + 8 * k is bit k of lane i).
#include "pgmio_lane_weave.h"

#include <gtest/gtest.h>

#include <algorithm>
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

TEST(PgmioLaneWeave, LanesOfWordsEqualTheDefinition)
{
    std::mt19937_64 rng(4711);
    for (int round = 0; round < 4; ++round)
    {
        SCOPED_TRACE(round);
        std::vector<unsigned char> words(256);
        for (unsigned char& b : words)
            b = static_cast<unsigned char>(rng());
        if (round == 0)
            std::fill(words.begin() + 100, words.end(), 0);  // a short block, zero-padded
        std::uint64_t expected[32] = {};
        for (unsigned m = 0; m < 64; ++m)
            for (unsigned lane = 0; lane < 32; ++lane)
                if ((words[4 * m + lane / 8] >> (lane % 8)) & 1u)
                    expected[lane] |= std::uint64_t(1) << m;
        std::uint64_t wide[32], plain[32];
        pgmio_lanes_of_64_words32(words.data(), wide);
        pgmio_lanes_of_64_words32_plain(words.data(), plain);
        EXPECT_EQ(std::vector<std::uint64_t>(wide, wide + 32), std::vector<std::uint64_t>(expected, expected + 32));
        EXPECT_EQ(std::vector<std::uint64_t>(plain, plain + 32), std::vector<std::uint64_t>(expected, expected + 32));
    }
}
