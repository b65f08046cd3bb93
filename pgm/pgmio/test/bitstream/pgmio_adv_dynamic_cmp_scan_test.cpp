// The compressor's run scan: the linear finder against the plain byte walk, and input without
// runs that a scan from every position would take quadratic time on.
#include "pgmio_adv_dynamic_cmp.h"
#include "pgmio_adv_dynamic_cmp_scan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace
{
using BYTES = std::vector<unsigned char>;

std::string describe(const PGMIO_RUN_SCAN& scan)
{
    return "emit " + std::to_string(scan.emit) + " restarted " + std::to_string(scan.restarted) + " stop " +
           std::to_string(scan.stop) + " first " + std::to_string(scan.run_first) + " length " +
           std::to_string(scan.run_length) + " value " + std::to_string(scan.value);
}

// Runs of 1 to 10 bytes of values that meet every threshold rule: zeros (the nibble test and,
// in four-byte mode, the FF mark), 0xFF, values, and bytes with zero nibbles.
BYTES run_heavy_input(std::mt19937& rng, std::size_t size)
{
    static const unsigned char values[] = {0x00, 0x00, 0x00, 0xFF, 0xFF, 0x11, 0x01, 0x10, 0xAB, 0x20};
    BYTES input;
    while (input.size() < size)
    {
        const unsigned char v = values[rng() % sizeof values];
        const std::size_t length = 1 + rng() % (rng() % 4 == 0 ? 10 : 3);
        input.insert(input.end(), length, v);
    }
    input.resize(size);
    return input;
}

BYTES compress(const BYTES& input, bool four_byte)
{
    PGMIO_ADV_DYNAMIC_CMP cmp(input.data(), static_cast<std::uint32_t>(input.size()), four_byte);
    EXPECT_TRUE(cmp.compress_data());
    return BYTES(cmp.get_output_data(), cmp.get_output_data() + cmp.get_output_data_size());
}
}  // namespace

// The finder answers like the byte walk at every position and at increasing positions with gaps,
// as the coder asks (it may skip a whole span or stop inside a run).
TEST(PgmioAdvDynamicCmpScan, FinderMatchesTheByteWalk)
{
    std::mt19937 rng(20240611);
    for (const bool four_byte : {false, true})
    {
        for (int round = 0; round < 300; ++round)
        {
            const BYTES input = run_heavy_input(rng, 1 + rng() % 400);
            const auto n = static_cast<std::uint32_t>(input.size());
            const unsigned gap = round % 3 == 0 ? 1 : 1 + rng() % 40;
            PGMIO_RUN_FINDER finder(input.data(), n, four_byte);
            for (std::uint32_t s = 0; s < n; s += 1 + rng() % gap)
            {
                const PGMIO_RUN_SCAN expected = pgmio_scan_for_run_direct(input.data(), n, s, four_byte);
                const PGMIO_RUN_SCAN got = finder.scan(s);
                if (!(got == expected))
                {
                    ADD_FAILURE() << "four-byte " << four_byte << " round " << round << " s " << s << ": got "
                                  << describe(got) << ", expected " << describe(expected);
                    break;
                }
            }
        }
    }
}

// The nibble test of the first zero run of 8 weighs the span from the scan's start: from the
// input's start the literal bytes make the span fail and the run is taken; from the nibble bytes
// the span passes, the run would need 9 bytes and no run is found.
TEST(PgmioAdvDynamicCmpScan, NibbleTestDependsOnTheScanStart)
{
    BYTES input;
    for (unsigned i = 0; i < 30; ++i)
        input.push_back(static_cast<unsigned char>(0x9A + (i % 3) * 0x11));
    input.insert(input.end(), {0x01, 0x10, 0x02, 0x20});
    input.insert(input.end(), 8, 0x00);
    for (int i = 0; i < 20; ++i)
        input.push_back(i % 2 ? 0x01 : 0x10);
    const auto n = static_cast<std::uint32_t>(input.size());
    PGMIO_RUN_FINDER finder(input.data(), n, false);
    for (std::uint32_t s = 0; s < 34; ++s)
    {
        SCOPED_TRACE(s);
        const PGMIO_RUN_SCAN expected = pgmio_scan_for_run_direct(input.data(), n, s, false);
        EXPECT_EQ(finder.scan(s), expected) << describe(expected);
    }
    const PGMIO_RUN_SCAN from_start = pgmio_scan_for_run_direct(input.data(), n, 0, false);
    EXPECT_TRUE(from_start.emit && from_start.run_first == 34 && from_start.run_length == 8);
    EXPECT_FALSE(pgmio_scan_for_run_direct(input.data(), n, 30, false).emit);
}

// Literal-class and nibble-class 16-byte blocks in turn, with no run: every segment takes one
// block, so each scan used to walk to the end of the input.  4 MB compress to one packet per
// block, with and without a run at the end, in both modes.
TEST(PgmioAdvDynamicCmpScan, AlternatingBlocksCompressBlockByBlock)
{
    const BYTES literal = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x12,
                           0x23, 0x34, 0x45, 0x56, 0x67, 0x78, 0x89, 0x9A};
    const BYTES nibble = {0x01, 0, 0x02, 0, 0x03, 0, 0x04, 0, 0x05, 0, 0x06, 0, 0x07, 0, 0x08, 0};
    const BYTES nibble_chunk = {0x11, 0x11, 0x11, 0x11, 0x21, 0x43, 0x65, 0x87};
    const std::size_t pairs = (4u << 20) / 32;

    BYTES input;
    BYTES expected = {0x00, 0x02, 0x00, 0x00};
    input.reserve(pairs * 32 + 8);
    for (std::size_t i = 0; i < pairs; ++i)
    {
        input.insert(input.end(), literal.begin(), literal.end());
        input.insert(input.end(), nibble.begin(), nibble.end());
        expected.push_back(0x5F);
        expected.insert(expected.end(), literal.begin(), literal.end());
        expected.push_back(0x4F);
        expected.insert(expected.end(), nibble_chunk.begin(), nibble_chunk.end());
    }
    for (const bool four_byte : {false, true})
    {
        SCOPED_TRACE(four_byte ? "four-byte" : "byte");
        EXPECT_TRUE(compress(input, four_byte) == expected);

        BYTES with_run = input;
        with_run.insert(with_run.end(), 8, 0x33);
        BYTES expected_with_run = expected;
        expected_with_run.insert(expected_with_run.end(), {0x27, 0x33});
        EXPECT_TRUE(compress(with_run, four_byte) == expected_with_run);
    }
}
