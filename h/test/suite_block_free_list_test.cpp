#include "suite_block_free_list.h"

#include "test_threads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

namespace
{
using SMALL_LIST = SUITE_BLOCK_FREE_LIST<256, 64, 3>;
static_assert(std::is_trivially_destructible_v<SMALL_LIST>, "a constinit list is never destroyed");

bool aligned(const void* block)
{
    return reinterpret_cast<std::uintptr_t>(block) % 64 == 0;
}

TEST(SuiteBlockFreeList, KeepsAtMostItsBoundAndHandsKeptBlocksBackLastFirst)
{
    SMALL_LIST list;
    std::vector<void*> blocks;
    for (int i = 0; i < 5; ++i)
    {
        blocks.push_back(list.take());
        ASSERT_TRUE(aligned(blocks.back()));
        std::memset(blocks.back(), 0xA5, 256);  // the whole block is the caller's
    }
    EXPECT_EQ(list.kept(), 0u);
    list.give_back(nullptr);
    for (void* block : blocks)
        list.give_back(block);
    EXPECT_EQ(list.kept(), 3u);  // the last two were freed

    // The kept ones come back, the one given back last first; then new blocks.
    EXPECT_EQ(list.take(), blocks[2]);
    EXPECT_EQ(list.take(), blocks[1]);
    void* const third = list.take();
    EXPECT_EQ(third, blocks[0]);
    // Past the link, the bytes are as the last user left them.
    EXPECT_EQ(static_cast<unsigned char*>(third)[255], 0xA5);
    EXPECT_EQ(list.kept(), 0u);
    void* const fresh = list.take();
    EXPECT_TRUE(aligned(fresh));
    for (void* block : {blocks[2], blocks[1], third, fresh})
        list.give_back(block);
    EXPECT_EQ(list.kept(), 3u);
    while (list.kept() != 0)
        ::operator delete(list.take(), std::align_val_t{64});
}

// Threads taking and giving back at once never hold the same block together, and the list
// never keeps more than its bound.
TEST(SuiteBlockFreeList, ConcurrentTakesAndGiveBacksNeverShareABlock)
{
    static constinit SUITE_BLOCK_FREE_LIST<128, 64, 8> list;
    constexpr int THREADS = 4;
    constexpr int ROUNDS = 2000;
    std::vector<int> clashes(THREADS, 0);
    test_run_together(THREADS, [&](int t) {
        for (int round = 0; round < ROUNDS; ++round)
        {
            void* held[3];
            for (void*& block : held)
            {
                block = list.take();
                std::memset(block, t + 1, 128);
            }
            for (void* block : held)
            {
                const auto* bytes = static_cast<const unsigned char*>(block);
                if (std::any_of(bytes, bytes + 128, [t](unsigned char b) { return b != t + 1; }))
                    ++clashes[static_cast<std::size_t>(t)];
                list.give_back(block);
            }
        }
    });
    EXPECT_EQ(clashes, std::vector<int>(THREADS, 0));
    EXPECT_LE(list.kept(), 8u);
    EXPECT_GT(list.kept(), 0u);
}
}  // namespace
