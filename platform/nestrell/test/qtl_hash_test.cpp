#include "qtl.h"
#include "qtl_hash.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace
{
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
        EXPECT_EQ(QTL_HASH::get_hash_code(c.key), c.code) << c.key;
        EXPECT_EQ(QTL_HASH::get_hash_code(c.key) % QTL_HASH::INITIAL_BUCKET_COUNT, c.chain) << c.key;
    }
}

TEST(QtlHash, KeysDifferingOnlyInCaseAreOneKey)
{
    QTL_HASH hash;
    EXPECT_EQ(hash.get_bucket_count(), 61u);
    EXPECT_EQ(hash.get_entry_count(), 0u);

    int& first = hash.find_or_insert("abc");
    EXPECT_EQ(first, 0);
    first = 5;
    int& again = hash.find_or_insert("ABC");
    EXPECT_EQ(&again, &first);
    EXPECT_EQ(hash.get_entry_count(), 1u);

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
    QTL_HASH hash;
    EXPECT_FALSE(hash.contains(""));
    EXPECT_EQ(hash.find(""), nullptr);
    EXPECT_TRUE(hash.insert("", 3));
    EXPECT_TRUE(hash.contains(""));
    EXPECT_EQ(*hash.find(""), 3);
    EXPECT_FALSE(hash.contains("a"));
}

TEST(QtlHash, GrowsWhenTheFiftySecondKeyIsAddedAndKeepsEveryNode)
{
    const std::vector<std::string> keys = make_keys(300);
    QTL_HASH hash;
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

TEST(QtlHash, ClearEmptiesTheHashAndItCanBeFilledAgain)
{
    const std::vector<std::string> keys = make_keys(100);
    QTL_HASH hash;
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
