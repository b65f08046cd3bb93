// Tests of the red-black string hash behind the all-in-one translator.
#include "gen_string_rbtree_sys.h"

#include "gen.h"
#include "msg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(DstrTranslatorHash, HashAndBucketExamples)
{
    EXPECT_EQ(gen_string_rbtree_hash("A"), 65u);
    EXPECT_EQ(gen_string_rbtree_hash("ABC"), 65692u);
    EXPECT_EQ(gen_string_rbtree_hash("ABC") % 1021u, 348u);
    EXPECT_EQ(gen_string_rbtree_hash(""), 0u);
    EXPECT_EQ(gen_string_rbtree_hash("\xE9"), 4294967273u);
    EXPECT_EQ(gen_string_rbtree_hash("\xE9") % 1021u, 85u);
}

TEST(DstrTranslatorHash, KeyOrderIsBytewiseWithPrefixesFirst)
{
    EXPECT_LT(gen_string_rbtree_compare("A", "AB"), 0);
    EXPECT_LT(gen_string_rbtree_compare("AB", "B"), 0);
    EXPECT_GT(gen_string_rbtree_compare("AB", "A"), 0);
    EXPECT_EQ(gen_string_rbtree_compare("AB", "AB"), 0);
    EXPECT_GT(gen_string_rbtree_compare("\xE9", "Z"), 0);  // bytes above 0x7F after ASCII
    EXPECT_LT(gen_string_rbtree_compare("", "A"), 0);
}

TEST(DstrTranslatorHash, FindsExactKeysOnly)
{
    GEN_STRING_HASH<int> hash;
    EXPECT_EQ(hash.bucket_count(), 1021);
    EXPECT_EQ(hash.find("ANY"), hash.end());
    hash[""] = 7;
    hash["KEY"] = 1;
    hash["\xE9"] = 2;
    EXPECT_EQ(hash.find("")->second, 7);
    EXPECT_EQ(hash.find("KEY")->second, 1);
    EXPECT_EQ(hash.find("key"), hash.end());  // case-sensitive
    EXPECT_EQ(hash.find("\xE9")->second, 2);
    EXPECT_EQ(hash["KEY"], 1);  // present: no new entry
    EXPECT_EQ(hash["NEW"], 0);  // absent: inserted with 0
    EXPECT_EQ(hash.size(), 4);
}

TEST(DstrTranslatorHash, GrowsOnTheBucketCountAndKeepsReferences)
{
    GEN_STRING_HASH<int> hash;
    std::vector<int*> refs;
    for (int i = 0; i < 1020; ++i)
    {
        int& ref = hash[("K" + std::to_string(i)).c_str()];
        ref = i;
        refs.push_back(&ref);
    }
    EXPECT_EQ(hash.bucket_count(), 1021);
    hash["K1020"] = 1020;  // the 1021st entry grows the table
    EXPECT_EQ(hash.bucket_count(), static_cast<int>(gen_hash_next_size(2042)));
    EXPECT_GE(hash.bucket_count(), 2042);
    for (int i = 0; i < 20000; ++i)
        hash[("M" + std::to_string(i)).c_str()] = -i;
    for (int i = 0; i < 1020; ++i)
    {
        ASSERT_EQ(*refs[i], i);
        ASSERT_EQ(&hash.find(("K" + std::to_string(i)).c_str())->second, refs[i]);
    }
    for (int i = 0; i < 20000; ++i)
        ASSERT_EQ(hash.find(("M" + std::to_string(i)).c_str())->second, -i);
    EXPECT_EQ(hash.size(), 21021);
}

TEST(DstrTranslatorHash, RehashNeverShrinks)
{
    GEN_STRING_HASH<int> hash;
    hash["A"] = 1;
    hash.rehash(0);
    hash.rehash(-5);
    hash.rehash(1021);
    EXPECT_EQ(hash.bucket_count(), 1021);
    hash.rehash(3372);
    EXPECT_EQ(hash.bucket_count(), 3372);
    EXPECT_EQ(hash.find("A")->second, 1);
    // keys that shared a bucket before may now be apart, and the reverse: all still found
    for (int i = 0; i < 5000; ++i)
        hash[std::to_string(i).c_str()] = i;
    hash.rehash(20011);
    for (int i = 0; i < 5000; ++i)
        ASSERT_EQ(hash.find(std::to_string(i).c_str())->second, i);
}

TEST(DstrTranslatorHash, CrowdedBucketStaysSearchable)
{
    // Many keys in one bucket: the bucket's tree keeps them ordered and balanced.
    GEN_STRING_HASH<int> hash;
    std::vector<std::string> same_bucket;
    for (int i = 0; same_bucket.size() < 400; ++i)
    {
        std::string k = "C" + std::to_string(i);
        if (gen_string_rbtree_hash(k.c_str()) % 1021u == 5u)
            same_bucket.push_back(k);
    }
    for (size_t i = 0; i < same_bucket.size(); ++i)
        hash[same_bucket[i].c_str()] = static_cast<int>(i);
    for (size_t i = 0; i < same_bucket.size(); ++i)
        ASSERT_EQ(hash.find(same_bucket[i].c_str())->second, static_cast<int>(i));
    EXPECT_EQ(hash.bucket_count(), 1021);
}
