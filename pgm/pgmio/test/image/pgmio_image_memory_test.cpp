// Image blocks: each block is memory of its own, whatever lengths were given back before it.
#include "pgmio_image_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

namespace
{
constexpr std::size_t MB = std::size_t(1) << 20;

struct BLOCK
{
    unsigned char* data;
    std::size_t size;
    unsigned char mark;
};

BLOCK make_block(std::size_t size, unsigned char mark)
{
    BLOCK block{static_cast<unsigned char*>(pgmio_image_allocate(size)), size, mark};
    std::memset(block.data, mark, size);
    return block;
}

bool holds_its_mark(const BLOCK& block)
{
    for (std::size_t i = 0; i < block.size; i += 4093)
        if (block.data[i] != block.mark)
            return false;
    return block.size == 0 || block.data[block.size - 1] == block.mark;
}
}  // namespace

// Blocks below, at and above the mapped size are made while others of the same and other
// lengths are given back in between: every live block keeps its bytes to its last one (no
// block is handed out twice or for a longer length), and the mapped ones are 2 MB aligned.
TEST(PgmioImageMemory, BlocksAreTheirOwnWhateverWasGivenBack)
{
    const std::size_t sizes[] = {0, 1, 4095, MB - 1, MB, MB + 1, 2 * MB, 3 * MB + 5, 2 * MB, MB, 3 * MB + 5, 5 * MB};
    std::vector<BLOCK> live;
    unsigned char mark = 1;
    for (int round = 0; round < 3; ++round)
        for (std::size_t size : sizes)
        {
            SCOPED_TRACE(testing::Message() << "round " << round << ", " << size << " bytes");
            live.push_back(make_block(size, mark++));
            if (size >= MB)
            {
                EXPECT_EQ(reinterpret_cast<std::uintptr_t>(live.back().data) % (2 * MB), 0u);
            }
            // Give back every third block, oldest first, so that kept blocks of several lengths
            // meet new requests.
            if (live.size() % 3 == 0)
            {
                pgmio_image_free(live.front().data, live.front().size);
                live.erase(live.begin());
            }
            for (const BLOCK& block : live)
                ASSERT_TRUE(holds_its_mark(block)) << block.size << " bytes, mark " << int(block.mark);
        }
    for (const BLOCK& block : live)
        pgmio_image_free(block.data, block.size);
}

// A block given back is the next one of its length, so that making the same image again does
// not fault its memory in again; threads making and giving back blocks at once each keep theirs.
TEST(PgmioImageMemory, AGivenBackBlockServesTheNextOfItsLengthAlsoAcrossThreads)
{
    BLOCK first = make_block(6 * MB + 3, 7);
    void* const address = first.data;
    pgmio_image_free(first.data, first.size);
    BLOCK again = make_block(6 * MB + 1, 8);
    EXPECT_EQ(again.data, address);
    pgmio_image_free(again.data, again.size);

    std::vector<std::thread> threads;
    std::vector<int> failures(4, 0);
    for (unsigned t = 0; t < 4; ++t)
        threads.emplace_back([t, &failures] {
            for (int i = 0; i < 40; ++i)
            {
                const BLOCK block = make_block((1 + (i + t) % 3) * MB, static_cast<unsigned char>(16 * t + i % 16));
                std::this_thread::yield();
                failures[t] += holds_its_mark(block) ? 0 : 1;
                pgmio_image_free(block.data, block.size);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures, std::vector<int>(4, 0));
}
