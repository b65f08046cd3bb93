// Where QTL_HASH keeps its entries: places carved from blocks, reused after removal, large
// arrays mapped on their own. Entries must never move, values never mix, every value made
// must be destroyed once.
#include "qtl_hash.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{
// A value that counts the live copies of itself and can be told to refuse a copy.
struct QTL_STORAGE_VALUE
{
    static int s_live;
    static bool s_refuse_copy;

    std::string m_text;

    QTL_STORAGE_VALUE() { ++s_live; }
    explicit QTL_STORAGE_VALUE(std::string text) : m_text(std::move(text)) { ++s_live; }
    QTL_STORAGE_VALUE(const QTL_STORAGE_VALUE& other) : m_text(other.m_text)
    {
        if (s_refuse_copy)
        {
            throw std::runtime_error("copy refused");
        }
        ++s_live;
    }
    QTL_STORAGE_VALUE& operator=(const QTL_STORAGE_VALUE&) = default;
    ~QTL_STORAGE_VALUE() { --s_live; }
};
int QTL_STORAGE_VALUE::s_live = 0;
bool QTL_STORAGE_VALUE::s_refuse_copy = false;

using QTL_STORAGE_HASH = QTL_HASH<unsigned, QTL_STORAGE_VALUE>;

std::string qtl_storage_text(unsigned key)
{
    return "value of " + std::to_string(key) + std::string(key % 40, '#');
}

// Every key of the table with its value's address, checked against the expected texts.
std::map<unsigned, const QTL_STORAGE_VALUE*> qtl_storage_places(const QTL_STORAGE_HASH& hash,
                                                                const std::map<unsigned, std::string>& expected)
{
    std::map<unsigned, const QTL_STORAGE_VALUE*> places;
    hash.for_each([&](unsigned key, const QTL_STORAGE_VALUE& value) {
        EXPECT_TRUE(places.emplace(key, &value).second) << "key " << key << " visited twice";
        const auto it = expected.find(key);
        EXPECT_TRUE(it != expected.end() && it->second == value.m_text) << "key " << key;
    });
    EXPECT_EQ(places.size(), expected.size());
    EXPECT_EQ(hash.get_entry_count(), expected.size());
    return places;
}
}  // namespace

TEST(QtlHashStorage, EntriesStayInPlaceThroughGrowthRemovalAndReuseAndAreDestroyedOnce)
{
    {
        QTL_STORAGE_HASH hash;
        std::map<unsigned, std::string> expected;
        // Enough entries for many blocks and many growth steps.
        for (unsigned key = 0; key < 5000; ++key)
        {
            hash.find_or_insert(key * 3).m_text = qtl_storage_text(key * 3);
            expected[key * 3] = qtl_storage_text(key * 3);
        }
        const std::map<unsigned, const QTL_STORAGE_VALUE*> first = qtl_storage_places(hash, expected);

        // Remove every fourth key, then add as many new keys: they take the freed places, and
        // no surviving entry moves or changes.
        for (unsigned key = 0; key < 5000; key += 4)
        {
            ASSERT_TRUE(hash.remove(key * 3));
            expected.erase(key * 3);
        }
        EXPECT_EQ(QTL_STORAGE_VALUE::s_live, 3750);
        for (unsigned key = 0; key < 1250; ++key)
        {
            ASSERT_TRUE(hash.insert(key * 3 + 1, QTL_STORAGE_VALUE(qtl_storage_text(key * 3 + 1))));
            expected[key * 3 + 1] = qtl_storage_text(key * 3 + 1);
        }
        const std::map<unsigned, const QTL_STORAGE_VALUE*> second = qtl_storage_places(hash, expected);
        for (const auto& [key, place] : second)
        {
            if (key % 3 == 0)
            {
                EXPECT_EQ(place, first.at(key)) << "key " << key << " moved";
            }
        }

        // A refused copy leaves the table as it was, and the next entry is added as usual.
        QTL_STORAGE_VALUE::s_refuse_copy = true;
        EXPECT_THROW(hash.insert(2, QTL_STORAGE_VALUE(qtl_storage_text(2))), std::runtime_error);
        QTL_STORAGE_VALUE::s_refuse_copy = false;
        EXPECT_FALSE(hash.contains(2));
        EXPECT_TRUE(hash.insert(2, QTL_STORAGE_VALUE(qtl_storage_text(2))));
        expected[2] = qtl_storage_text(2);
        qtl_storage_places(hash, expected);
        EXPECT_EQ(QTL_STORAGE_VALUE::s_live, 5001);

        // A copy holds its own values; emptying the original leaves it intact.
        QTL_STORAGE_HASH copy(5);
        copy.find_or_insert(99999).m_text = "replaced by the copy";
        copy = hash;
        EXPECT_EQ(QTL_STORAGE_VALUE::s_live, 10002);
        hash.remove_all();
        EXPECT_EQ(QTL_STORAGE_VALUE::s_live, 5001);
        EXPECT_EQ(hash.find(3), nullptr);
        qtl_storage_places(copy, expected);

        // Filled again after remove_all, and after clear.
        hash.find_or_insert(3).m_text = qtl_storage_text(3);
        EXPECT_EQ(hash.find(3)->m_text, qtl_storage_text(3));
        hash.clear();
        EXPECT_EQ(QTL_STORAGE_VALUE::s_live, 5001);
        hash.find_or_insert(4).m_text = qtl_storage_text(4);
        EXPECT_EQ(hash.get_entry_count(), 1u);
        EXPECT_EQ(QTL_STORAGE_VALUE::s_live, 5002);
    }
    EXPECT_EQ(QTL_STORAGE_VALUE::s_live, 0);
}

TEST(QtlHashStorage, TablesInMappedStorageHoldWhatAPlainMapHolds)
{
    // 150,000 entries: bucket arrays and blocks above the mapped size, once grown step by step
    // (blocks doubling) and once sized up front as a run sizes it. Keys are even, so key + 1
    // is never there.
    constexpr unsigned count = 150000;
    std::mt19937 random(98);
    std::unordered_map<unsigned, int> expected;
    std::vector<unsigned> keys;
    while (keys.size() < count)
    {
        const unsigned key = static_cast<unsigned>(random()) & ~1u;
        if (expected.emplace(key, static_cast<int>(keys.size())).second)
        {
            keys.push_back(key);
        }
    }
    for (const bool sized : {false, true})
    {
        SCOPED_TRACE(sized ? "sized up front" : "grown step by step");
        QTL_HASH<unsigned, int> hash;
        if (sized)
        {
            hash.reserve(count);
            EXPECT_EQ(hash.get_bucket_count(), qtl_hash_50_percent_increase_size(count / 4 * 5));
        }
        std::vector<const int*> places;
        places.reserve(count);
        for (const unsigned key : keys)
        {
            int& value = hash.find_or_insert(key);
            value = expected.at(key);
            places.push_back(&value);
        }
        ASSERT_EQ(hash.get_entry_count(), count);
        std::size_t moved = 0, wrong = 0, present = 0;
        for (std::size_t i = 0; i < count; ++i)
        {
            const int* found = hash.find(keys[i]);
            moved += found != places[i];
            wrong += found == nullptr || *found != static_cast<int>(i);
            present += hash.contains(keys[i] + 1);
        }
        EXPECT_EQ(moved, 0u);
        EXPECT_EQ(wrong, 0u);
        EXPECT_EQ(present, 0u);
        std::size_t visited = 0, unexpected = 0;
        hash.for_each([&](unsigned key, int value) {
            ++visited;
            const auto it = expected.find(key);
            unexpected += it == expected.end() || it->second != value;
        });
        EXPECT_EQ(visited, count);
        EXPECT_EQ(unexpected, 0u);
        const QTL_HASH<unsigned, int> copy = hash;
        EXPECT_EQ(copy.get_entry_count(), count);
        EXPECT_EQ(*copy.find(keys.back()), static_cast<int>(count - 1));
    }
}

TEST(QtlHashStorage, LargeStorageStartsOnALargePageAndReadsAsZeros)
{
    for (const std::size_t bytes : {std::size_t(100), std::size_t(2) << 20, (std::size_t(5) << 20) + 3})
    {
        SCOPED_TRACE(bytes);
        auto* storage = static_cast<unsigned char*>(qtl_hash_storage_allocate(bytes, true));
        ASSERT_NE(storage, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(storage) % alignof(std::max_align_t), 0u);
        if (bytes >= (std::size_t(2) << 20))
        {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(storage) % (std::size_t(2) << 20), 0u);
        }
        std::size_t nonzero = 0;
        for (std::size_t i = 0; i < bytes; ++i)
        {
            nonzero += storage[i] != 0;
        }
        EXPECT_EQ(nonzero, 0u);
        storage[0] = 1;
        storage[bytes - 1] = 2;  // the whole length is usable
        qtl_hash_storage_release(storage, bytes);
    }
}
