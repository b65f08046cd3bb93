/*
 * Checks a chained hash table and its node pool through what callers can observe: bucket counts,
 * thresholds, visit order and entry addresses. Table tests insert keys chosen to share a bucket
 * and read the chain back through for_each, so their expectations rest on the bucket being the key
 * modulo the bucket count and on new entries going to the chain's head. Pool tests use
 * QTL_NODE_POOL directly and infer block sizes from the moments the block count rises.
 */
#include "qtl_hash_lite.h"

#include "msg_test.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

namespace
{
using LITE = QTL_HASH_LITE<unsigned, int>;

// Keys come back in visit order, unsorted, because callers compare the exact order of buckets and
// chains.
std::vector<unsigned> keys_in_order(const LITE& table)
{
    std::vector<unsigned> keys;
    table.for_each([&](unsigned key, int) { keys.push_back(key); });
    return keys;
}
}  // namespace

TEST(QtlHashLite, StaysLazyUntilTheFirstEntryAndResetLeavesFreshStorage)
{
    LITE table;
    const std::uint32_t first = static_cast<std::uint32_t>(qtl_hash_lite_get_next_prime(60));
    EXPECT_EQ(table.bucket_count(), first);
    EXPECT_EQ(table.get_threshold(), first * 4 / 5);
    EXPECT_FALSE(table.has_buckets());
    EXPECT_EQ(table.get_node_pool(), nullptr);
    EXPECT_EQ(table.find(1), nullptr);
    EXPECT_FALSE(table.erase(1));

    // Sizing a lazy table only sets the counts.
    table.rehash(101);
    EXPECT_EQ(table.bucket_count(), 101u);
    // 101 * 4 / 5 is 80.8, which integer division cuts to 80.
    EXPECT_EQ(table.get_threshold(), 80u);
    EXPECT_FALSE(table.has_buckets());

    table[7] = 70;
    EXPECT_TRUE(table.has_buckets());
    ASSERT_NE(table.get_node_pool(), nullptr);
    EXPECT_EQ(table.bucket_count(), 101u);
    EXPECT_EQ(*table.find(7), 70);

    table.reset();
    EXPECT_EQ(table.size(), 0u);
    EXPECT_EQ(table.bucket_count(), first);
    EXPECT_EQ(table.get_threshold(), first * 4 / 5);
    // Unlike a newly built table, a reset one already has buckets and a pool, with nothing
    // allocated from it yet.
    EXPECT_TRUE(table.has_buckets());
    ASSERT_NE(table.get_node_pool(), nullptr);
    EXPECT_EQ(table.get_node_pool()->get_allocated_count(), 0u);
    EXPECT_EQ(table.find(7), nullptr);
}

TEST(QtlHashLite, GrowsPastTheThresholdAndRelinksChainsReversed)
{
    LITE table;
    const std::uint32_t first = table.bucket_count();
    const std::uint32_t grown = static_cast<std::uint32_t>(qtl_hash_lite_50_percent_increase_size(first));
    // Multiples of both bucket counts, so the three keys share bucket 0 before and after growth.
    const unsigned a = 0, b = first * grown, c = 2 * first * grown;
    table[a] = 1;
    table[b] = 2;
    int& c_value = table[c];
    c_value = 3;
    EXPECT_EQ(keys_in_order(table), (std::vector<unsigned>{c, b, a}));

    const std::uint32_t threshold = table.get_threshold();
    // Filling exactly to the threshold must not grow the table; the next new key does. The keys
    // run from 1 to threshold - 3, all below the first bucket count, so none joins the chain in
    // bucket 0.
    for (unsigned k = 1; table.size() < threshold; ++k)
        table[k] = static_cast<int>(k);
    EXPECT_EQ(table.bucket_count(), first);
    table[threshold + 1000] = 0;
    EXPECT_EQ(table.bucket_count(), grown);
    EXPECT_EQ(table.get_threshold(), grown * 4 / 5);

    const std::vector<unsigned> order = keys_in_order(table);
    EXPECT_EQ(std::vector<unsigned>(order.begin(), order.begin() + 3), (std::vector<unsigned>{a, b, c}));
    // Entries never move.
    EXPECT_EQ(&table[c], &c_value);
    EXPECT_EQ(c_value, 3);
}

TEST(QtlHashLite, AnErasedEntryIsTheNextOneTaken)
{
    LITE table;
    table[1] = 10;
    int* erased = &table[2];
    table[3] = 30;
    const std::size_t allocated = table.get_node_pool()->get_allocated_count();

    EXPECT_TRUE(table.erase(2));
    EXPECT_FALSE(table.erase(2));
    EXPECT_EQ(table.size(), 2u);
    EXPECT_EQ(table.find(2), nullptr);

    // The freed node serves the new key, so the pool's allocated count stays unchanged.
    int& reused = table[4];
    EXPECT_EQ(&reused, erased);
    EXPECT_EQ(reused, 0);
    EXPECT_EQ(table.get_node_pool()->get_allocated_count(), allocated);
    EXPECT_EQ(*table.find(1), 10);
    EXPECT_EQ(*table.find(3), 30);
    EXPECT_EQ(table.size(), 3u);
}

TEST(QtlHashLite, ACopyTakesTheCountsAndReversesEveryChain)
{
    LITE table;
    table.rehash(13);
    // Modulo 13, the keys 5, 18 and 31 give 5, and 6 gives 6. Head insertion makes the first chain
    // 31, 18, 5.
    for (unsigned k : {5u, 18u, 31u, 6u})
        table[k] = static_cast<int>(k) * 10;
    EXPECT_EQ(keys_in_order(table), (std::vector<unsigned>{31, 18, 5, 6}));

    const LITE copy(table);
    EXPECT_EQ(copy.bucket_count(), 13u);
    EXPECT_EQ(copy.get_threshold(), 10u);
    EXPECT_EQ(keys_in_order(copy), (std::vector<unsigned>{5, 18, 31, 6}));
    EXPECT_EQ(*copy.find(18), 180);

    // Copying an empty table keeps the copy lazy.
    LITE empty;
    empty.rehash(29);
    // The target starts with buckets and four entries, which the assignment must drop.
    LITE target = table;
    target = empty;
    EXPECT_EQ(target.size(), 0u);
    EXPECT_EQ(target.bucket_count(), 29u);
    EXPECT_FALSE(target.has_buckets());
}

TEST(QtlHashLite, ANegativeSizeIsAnInternalError)
{
    LITE table;
    EXPECT_FATAL_INTERNAL_ERROR(table.rehash(-1), "size >= 0 (rehash to -1 buckets)", "QTL");
}

TEST(QtlNodePool, BlocksGrowFromFiveHundredTwelveToFourKilobytes)
{
    QTL_NODE_POOL pool(64, 8);
    // Entries per block: 8 in the first four blocks, then 16, 32 and 64 for good.
    struct STEP
    {
        std::size_t entries;
        std::size_t blocks;
    };
    // Four blocks of 8 hold 32 entries, four of 16 reach 96, four of 32 reach 224, and the
    // thirteenth block, with 64, reaches 288. One entry more opens the next block.
    const STEP steps[] = {{1, 1}, {32, 4}, {33, 5}, {96, 8}, {97, 9}, {224, 12}, {225, 13}, {288, 13}, {289, 14}};
    std::set<std::uintptr_t> seen;
    std::size_t made = 0;
    for (const STEP& step : steps)
    {
        SCOPED_TRACE(step.entries);
        while (made < step.entries)
        {
            const std::uintptr_t p = reinterpret_cast<std::uintptr_t>(pool.allocate());
            EXPECT_EQ(p % 8, 0u);
            EXPECT_TRUE(seen.insert(p).second);
            ++made;
        }
        EXPECT_EQ(pool.get_block_count(), step.blocks);
    }
    // No two entries overlap.
    std::uintptr_t last = 0;
    // The set iterates in ascending address order, so comparing neighbours is enough.
    for (std::uintptr_t p : seen)
    {
        EXPECT_TRUE(last == 0 || p - last >= 64);
        last = p;
    }
    pool.destroy();
    EXPECT_EQ(pool.get_block_count(), 0u);
    EXPECT_NE(pool.allocate(), nullptr);
    EXPECT_EQ(pool.get_block_count(), 1u);
}

TEST(QtlNodePool, AnEntryLargerThanABlockGetsABlockOfItsOwn)
{
    // An entry of 1000 bytes exceeds the 512-byte starting block, so two entries need two blocks.
    QTL_NODE_POOL pool(1000, 8);
    pool.allocate();
    pool.allocate();
    EXPECT_EQ(pool.get_block_count(), 2u);
    // The size 8 is valid; the alignment 3 breaks the condition.
    EXPECT_FATAL_INTERNAL_ERROR(QTL_NODE_POOL(8, 3),
                                "node_size > 0 && alignment is a power of two <= alignof(max_align_t)", "QTL");
}
