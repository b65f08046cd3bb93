/*
 * Checks a chained hash table in two key forms: C strings compared without regard to case, and
 * unsigned integers. The tests fill a table through insert and find_or_insert, then compare
 * counts, addresses of stored values and visiting order with fixed figures or with
 * qtl_hash_50_percent_increase_size. Generated string keys sit in a vector declared before the
 * table, so their text outlives it. Integer keys let a test choose the chain a key falls into.
 */
#include "qtl.h"
#include "qtl_hash.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace
{
using QTL_STRING_HASH = QTL_HASH<const char*, int>;

// Keys stay alive for the life of a test: the hash keeps only the pointers.
std::vector<std::string> make_keys(int count)
{
    std::vector<std::string> keys;
    keys.reserve(count);
    for (int i = 0; i < count; ++i)
    {
        keys.push_back("key_" + std::to_string(i));
    }
    return keys;
}
}  // namespace

// The expected 110586 fits the step h ^= (h << 5) + (h >> 2) + c, taken over lower-case bytes from
// h = 0. For "abc" that gives 97, then 97 ^ (3104 + 24 + 98) = 3323, then 3323 ^ (106336 + 830 +
// 99) = 110586. The chain is 110586 - 1812 * 61 = 54.
TEST(QtlHash, HashCodeFoldsCaseAndTakesBytesAsSigned)
{
    struct CASE
    {
        const char* key;
        uint32_t code;
        uint32_t chain;
    };
    const CASE cases[] = {
        {"abc", 110586u, 54u},
        {"ABC", 110586u, 54u},
        {"aBc", 110586u, 54u},
        {"a", 97u, 36u},
        {"", 0u, 0u},
        // 0xC0 is -64 as a signed byte and is no letter: 0 ^ (-64) modulo 2^32.
        {"\xC0", 0xFFFFFFC0u, 0xFFFFFFC0u % 61u},
    };
    for (const CASE& c : cases)
    {
        EXPECT_EQ(QTL_STRING_HASH::get_hash_code(c.key), c.code) << c.key;
        EXPECT_EQ(QTL_STRING_HASH::get_hash_code(c.key) % QTL_STRING_HASH::INITIAL_BUCKET_COUNT, c.chain) << c.key;
    }
}

TEST(QtlHash, KeysDifferingOnlyInCaseAreOneKey)
{
    QTL_STRING_HASH hash;
    EXPECT_EQ(hash.get_bucket_count(), 61u);
    EXPECT_EQ(hash.get_entry_count(), 0u);

    int& first = hash.find_or_insert("abc");
    EXPECT_EQ(first, 0);
    first = 5;
    int& again = hash.find_or_insert("ABC");
    EXPECT_EQ(&again, &first);
    EXPECT_EQ(hash.get_entry_count(), 1u);

    // insert returns false for a key already present and leaves its value at 5.
    EXPECT_FALSE(hash.insert("aBc", 9));
    ASSERT_NE(hash.find("abc"), nullptr);
    EXPECT_EQ(*hash.find("abc"), 5);
    EXPECT_TRUE(hash.contains("AbC"));

    // No trimming: trailing blanks make another key.
    EXPECT_FALSE(hash.contains("abc "));
    EXPECT_EQ(hash.find("abc "), nullptr);
    EXPECT_TRUE(hash.insert("abc ", 7));
    EXPECT_EQ(*hash.find("ABC "), 7);
    EXPECT_EQ(*hash.find("abc"), 5);
    EXPECT_EQ(hash.get_entry_count(), 2u);
}

TEST(QtlHash, EmptyTextIsAnOrdinaryKey)
{
    QTL_STRING_HASH hash;
    EXPECT_FALSE(hash.contains(""));
    EXPECT_EQ(hash.find(""), nullptr);
    EXPECT_TRUE(hash.insert("", 3));
    EXPECT_TRUE(hash.contains(""));
    EXPECT_EQ(*hash.find(""), 3);
    EXPECT_FALSE(hash.contains("a"));
}

// The growth rule shows in integer arithmetic: count / 4 * 5 may not exceed the bucket count. For
// 51 entries that is 12 * 5 = 60, which fits 61 buckets; for 52 it is 13 * 5 = 65, so the table
// grows and 65 is the figure given to the sizing function.
TEST(QtlHash, GrowsWhenTheFiftySecondKeyIsAddedAndKeepsEveryNode)
{
    const std::vector<std::string> keys = make_keys(300);
    QTL_STRING_HASH hash;
    std::vector<int*> refs;
    for (int i = 0; i < 51; ++i)
    {
        int& value = hash.find_or_insert(keys[i].c_str());
        value = i;
        refs.push_back(&value);
    }
    EXPECT_EQ(hash.get_bucket_count(), 61u);
    EXPECT_EQ(hash.get_entry_count(), 51u);

    EXPECT_TRUE(hash.insert(keys[51].c_str(), 51));
    EXPECT_EQ(hash.get_bucket_count(), qtl_hash_50_percent_increase_size(65));
    EXPECT_GE(hash.get_bucket_count(), 65u);

    // Growing relinks the nodes: references taken before still reach the stored values.
    for (int i = 0; i < 51; ++i)
    {
        EXPECT_EQ(*refs[i], i);
        *refs[i] = 1000 + i;
    }
    for (int i = 52; i < 300; ++i)
    {
        hash.find_or_insert(keys[i].c_str()) = i;
        EXPECT_LE(hash.get_entry_count() / 4 * 5, hash.get_bucket_count());
    }
    EXPECT_EQ(hash.get_entry_count(), 300u);
    for (int i = 0; i < 300; ++i)
    {
        // This copy dies at the end of each pass, so it is used only with find, which adds no
        // entry; find_or_insert gets the long-lived keys[i].
        std::string upper = keys[i];
        for (char& c : upper)
        {
            c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
        }
        const int* value = hash.find(upper.c_str());
        ASSERT_NE(value, nullptr) << keys[i];
        EXPECT_EQ(*value, i < 51 ? 1000 + i : i) << keys[i];
        EXPECT_EQ(&hash.find_or_insert(keys[i].c_str()), value);
    }
    EXPECT_EQ(hash.get_entry_count(), 300u);
}

// clear also gives up the grown bucket array: 100 keys had pushed it past 61, and after the next
// insert it is 61 again. remove_all keeps the array instead.
TEST(QtlHash, ClearEmptiesTheHashAndItCanBeFilledAgain)
{
    const std::vector<std::string> keys = make_keys(100);
    QTL_STRING_HASH hash;
    for (const std::string& key : keys)
    {
        hash.insert(key.c_str(), 1);
    }
    hash.clear();
    EXPECT_EQ(hash.get_entry_count(), 0u);
    EXPECT_FALSE(hash.contains(keys[0].c_str()));
    EXPECT_EQ(hash.find(keys[99].c_str()), nullptr);

    EXPECT_TRUE(hash.insert(keys[7].c_str(), 7));
    EXPECT_EQ(*hash.find(keys[7].c_str()), 7);
    EXPECT_EQ(hash.get_bucket_count(), 61u);
}

// The integer form: chain = key modulo bucket count, new entries at the head, growth relinks
// the old chains from 0 upwards and each from its head.
namespace
{
std::vector<unsigned> keys_in_order(const QTL_HASH<unsigned, short>& hash)
{
    std::vector<unsigned> keys;
    hash.for_each([&](unsigned key, short) { keys.push_back(key); });
    return keys;
}
}  // namespace

// Inserting a, b, c puts each at the head of chain 0, which gives c, b, a. Growth walks that chain
// from its head and again inserts at the head, giving a, b, c; assignment walks the grown table
// the same way and turns it back.
TEST(QtlHashInteger, GrowthReversesAChainAndACopyReversesItAgain)
{
    QTL_HASH<unsigned, short> hash;
    const std::uint32_t grown = qtl_hash_50_percent_increase_size(65);
    // Three keys that share chain 0 before and after the growth.
    const unsigned a = 0, b = 61 * grown, c = 2 * 61 * grown;
    hash.find_or_insert(a) = 1;
    hash.find_or_insert(b) = 2;
    short& c_value = hash.find_or_insert(c);
    c_value = 3;
    EXPECT_EQ(keys_in_order(hash), (std::vector<unsigned>{c, b, a}));

    for (unsigned k = 1; k <= 48; ++k)
        hash.find_or_insert(k) = static_cast<short>(k);
    EXPECT_EQ(hash.get_entry_count(), 51u);
    EXPECT_EQ(hash.get_bucket_count(), 61u);
    hash.find_or_insert(49);
    EXPECT_EQ(hash.get_bucket_count(), grown);

    const std::vector<unsigned> grown_order = keys_in_order(hash);
    ASSERT_EQ(grown_order.size(), 52u);
    EXPECT_EQ(std::vector<unsigned>(grown_order.begin(), grown_order.begin() + 3), (std::vector<unsigned>{a, b, c}));
    EXPECT_EQ(&hash.find_or_insert(c), &c_value);
    EXPECT_EQ(c_value, 3);

    // The target starts with 7 buckets and its own value for key 5, so the checks also show that
    // assignment takes the source's bucket count and drops old entries: key 5 ends as 5, not 55.
    QTL_HASH<unsigned, short> copy(7);
    copy.find_or_insert(5) = 55;
    copy = hash;
    EXPECT_EQ(copy.get_bucket_count(), grown);
    EXPECT_EQ(copy.get_entry_count(), 52u);
    const std::vector<unsigned> copy_order = keys_in_order(copy);
    EXPECT_EQ(std::vector<unsigned>(copy_order.begin(), copy_order.begin() + 3), (std::vector<unsigned>{c, b, a}));
    EXPECT_EQ(*copy.find(5), 5);
    EXPECT_EQ(*copy.find(b), 2);
}

TEST(QtlHashInteger, RemoveAllKeepsTheChainsAndReserveOnlyGrows)
{
    QTL_HASH<unsigned, int> hash;
    for (unsigned k = 0; k < 200; ++k)
        hash.find_or_insert(k * 7) = static_cast<int>(k);
    const std::uint32_t buckets = hash.get_bucket_count();
    EXPECT_GT(buckets, 61u);

    hash.remove_all();
    EXPECT_EQ(hash.get_entry_count(), 0u);
    EXPECT_EQ(hash.get_bucket_count(), buckets);
    EXPECT_EQ(hash.find(7), nullptr);

    hash.reserve(10);
    EXPECT_EQ(hash.get_bucket_count(), buckets);
    hash.reserve(1000);
    EXPECT_EQ(hash.get_bucket_count(), qtl_hash_50_percent_increase_size(1250));
    EXPECT_EQ(hash.get_entry_count(), 0u);

    // Removing one key leaves its chain neighbours in place.
    const unsigned n = hash.get_bucket_count();
    // With n buckets these keys share chain 3, and insertion at the head puts 3 + n in the middle,
    // so removing it has to join the nodes on both sides.
    hash.find_or_insert(3) = 30;
    hash.find_or_insert(3 + n) = 31;
    hash.find_or_insert(3 + 2 * n) = 32;
    EXPECT_TRUE(hash.remove(3 + n));
    EXPECT_FALSE(hash.remove(3 + n));
    EXPECT_EQ(*hash.find(3), 30);
    EXPECT_EQ(*hash.find(3 + 2 * n), 32);
    EXPECT_EQ(hash.get_entry_count(), 2u);
}
