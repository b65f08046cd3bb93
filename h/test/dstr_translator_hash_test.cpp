// Tests of the red-black string hash behind the all-in-one translator.
#include "gen_string_rbtree_sys.h"

#include "gen.h"
#include "msg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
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

// Walks a table's buckets and list and checks every structural rule: each node in the bucket of
// its hash, keys ordered within a tree, parent links, the red-black rules, the stored hash and
// length, and the insertion-order list.
struct HASH_STRUCTURE
{
    template <class T>
    static void check(const GEN_STRING_HASH<T>& hash)
    {
        using NODE = GEN_STRING_RBTREE_NODE<T>;
        int in_trees = 0;
        for (int b = 0; b < hash.bucket_count(); ++b)
        {
            const NODE* root = hash.bucket_root(b);
            if (!root)
                continue;
            SCOPED_TRACE("bucket " + std::to_string(b));
            ASSERT_EQ(root->m_parent, nullptr);
            ASSERT_EQ(root->m_color, NODE::BLACK);
            black_height(root, b, hash.bucket_count(), in_trees);
        }
        EXPECT_EQ(in_trees, hash.size());
        int listed = 0;
        const NODE* prev = nullptr;
        for (const NODE* n = hash.first_node(); n; n = n->m_next)
        {
            ASSERT_EQ(n->m_prev, prev);
            prev = n;
            ++listed;
        }
        EXPECT_EQ(prev, hash.last_node());
        EXPECT_EQ(listed, hash.size());
    }

    template <class NODE>
    static int black_height(const NODE* x, int bucket, int buckets, int& count)
    {
        if (!x)
            return 1;
        ++count;
        std::string key(x->key(), x->m_length);
        EXPECT_EQ(x->m_entry.first, key);
        EXPECT_EQ(x->key()[x->m_length], '\0');
        EXPECT_EQ(x->m_hash, gen_string_rbtree_hash(key.c_str()));
        EXPECT_EQ(static_cast<int>(x->m_hash % static_cast<std::uint32_t>(buckets)), bucket);
        for (const NODE* child : {x->m_left, x->m_right})
        {
            if (!child)
                continue;
            EXPECT_EQ(child->m_parent, x);
            if (x->m_color == NODE::RED)
            {
                EXPECT_EQ(child->m_color, NODE::BLACK) << "red node " << key << " has a red child";
            }
        }
        if (x->m_left)
        {
            EXPECT_LT(std::string_view(x->m_left->key(), x->m_left->m_length), key);
        }
        if (x->m_right)
        {
            EXPECT_GT(std::string_view(x->m_right->key(), x->m_right->m_length), key);
        }
        int left = black_height(x->m_left, bucket, buckets, count);
        int right = black_height(x->m_right, bucket, buckets, count);
        EXPECT_EQ(left, right) << "black heights differ below " << key;
        return left + (x->m_color == NODE::BLACK ? 1 : 0);
    }
};

TEST(DstrTranslatorHash, TreesKeepTheRedBlackRulesThroughGrowth)
{
    // Ascending and descending runs into one bucket drive every rotation case; then enough
    // spread keys to grow the table twice, which re-links the crowded bucket's nodes.
    GEN_STRING_HASH<int> hash;
    std::vector<std::string> crowded;
    for (int i = 0; crowded.size() < 300; ++i)
    {
        std::string k = "R" + std::to_string(i);
        if (gen_string_rbtree_hash(k.c_str()) % 1021u == 17u)
            crowded.push_back(k);
    }
    std::sort(crowded.begin(), crowded.end());
    for (size_t i = 0; i < crowded.size(); i += 2)
        hash[crowded[i].c_str()] = 1;
    for (size_t i = crowded.size() - 1; i < crowded.size(); i -= 2)
        hash[crowded[i].c_str()] = 1;
    HASH_STRUCTURE::check(hash);
    for (int i = 0; i < 3000; ++i)
        hash[("S" + std::to_string(i)).c_str()] = 2;
    EXPECT_GT(hash.bucket_count(), 4000);
    HASH_STRUCTURE::check(hash);
}

TEST(DstrTranslatorHash, LongKeysAcrossArenaBlocks)
{
    // Keys from empty to longer than any arena block, mixed with short ones, so that nodes meet
    // block ends and some keys need a block of their own: every key keeps its bytes and value,
    // and every reference taken at insertion stays put.
    GEN_STRING_HASH<int> hash;
    std::vector<std::string> keys = {""};
    for (size_t length : {0u, 1u, 700u, 1000u, 1100u, 5000u, 40000u, 70000u, 300000u, 65536u})
    {
        for (int copy = 0; copy < 3; ++copy)
            keys.push_back(std::string(length, static_cast<char>('A' + copy)) + static_cast<char>('a' + copy) +
                           std::to_string(length));
        keys.push_back("short" + std::to_string(length));
    }
    // Keys that differ only in their last byte or in length compare apart.
    keys.push_back(std::string(70000, 'A') + "a70000X");
    keys.push_back(std::string(70000, 'A') + "a7000");
    std::vector<int*> refs;
    for (size_t i = 0; i < keys.size(); ++i)
    {
        int& ref = hash[keys[i].c_str()];
        ref = static_cast<int>(i) + 1;
        refs.push_back(&ref);
    }
    ASSERT_EQ(hash.size(), static_cast<int>(keys.size()));
    for (int i = 0; i < 2000; ++i)  // grows the table past its first bucket counts
        hash[("G" + std::to_string(i)).c_str()] = -1;
    for (size_t i = 0; i < keys.size(); ++i)
    {
        SCOPED_TRACE("key " + std::to_string(i) + " of length " + std::to_string(keys[i].size()));
        GEN_STRING_HASH<int>::iterator found = hash.find(keys[i].c_str());
        ASSERT_NE(found, hash.end());
        EXPECT_EQ(&found->second, refs[i]);
        EXPECT_EQ(found->second, static_cast<int>(i) + 1);
        EXPECT_EQ(found->first, keys[i]);
    }
    EXPECT_EQ(hash.find((std::string(70000, 'A') + "a700").c_str()), hash.end());
    HASH_STRUCTURE::check(hash);
}

TEST(DstrTranslatorHash, UpperKeyMatchesUpperCaseThenHash)
{
    // The one-pass key against the plain steps (gen_toupper, then hash and length), for texts
    // around the buffer's growth points and with bytes outside ASCII.
    std::string buffer;
    for (size_t length : {0u, 1u, 62u, 63u, 64u, 65u, 127u, 128u, 129u, 1000u, 20000u})
    {
        for (const char* pattern : {"az09_-.AZ", "\xE9\xFF" "a\x7F" "b `{z"})
        {
            std::string text;
            while (text.size() < length)
                text += pattern;
            text.resize(length);
            SCOPED_TRACE("length " + std::to_string(length) + " of \"" + pattern + "\"");
            std::string upper = text;
            gen_toupper(upper);
            GEN_STRING_HASH_KEY key = gen_string_rbtree_upper_key(text.c_str(), buffer);
            ASSERT_EQ(key.length, length);
            ASSERT_EQ(std::string(key.text, key.length + 1), upper + '\0');
            EXPECT_EQ(key.hash, gen_string_rbtree_hash(upper.c_str()));
            GEN_STRING_HASH_KEY exact = gen_string_rbtree_key(text.c_str());
            EXPECT_EQ(exact.text, text.c_str());
            EXPECT_EQ(exact.length, length);
            EXPECT_EQ(exact.hash, gen_string_rbtree_hash(text.c_str()));
        }
    }
}

TEST(DstrTranslatorHash, DestroysEveryValueOnce)
{
    struct COUNTED
    {
        std::shared_ptr<int> alive = std::make_shared<int>(0);
    };
    std::weak_ptr<int> first;
    std::weak_ptr<int> last;
    {
        GEN_STRING_HASH<COUNTED> hash;
        for (int i = 0; i < 2500; ++i)
            hash[("V" + std::to_string(i)).c_str()];
        first = hash.find("V0")->second.alive;
        last = hash.find("V2499")->second.alive;
        EXPECT_FALSE(first.expired());
    }
    EXPECT_TRUE(first.expired());
    EXPECT_TRUE(last.expired());
}
