// Light chained hash map QTL_HASH_LITE<K, V, H> and the node pool behind it.
//
// State, in order: entry count, bucket count, growth threshold (always bucket count * 4 / 5 in
// integer arithmetic), bucket array, free list of erased entries, entry pool.
// - Lazy state: a new table has qtl_hash_lite_get_next_prime(60) buckets and neither bucket
//   array nor pool; the first find_or_insert allocates both (allocate_buckets,
//   create_node_pool). reset() instead leaves a fresh zeroed array and a fresh pool behind.
// - The chain of a key is H()(key) modulo the bucket count; the default H takes an integer
//   key as an unsigned 32-bit number. A new entry goes to the head of its chain.
// - When an added entry takes the count above the threshold, rehash(0) grows the table to
//   qtl_hash_lite_50_percent_increase_size(bucket count) buckets. Every rehash relinks the old
//   chains from 0 upwards, each from its head, pushing every entry onto the head of its new
//   chain.
// - for_each visits the chains from 0 upwards, each from its head.
// - A copy takes the source's bucket count and threshold and, when the source holds entries,
//   pushes them in that visiting order onto the head of the same chain of the copy (so each
//   chain comes out reversed).
// Entries come from the pool (or the free list) and never move: a reference to a value stays
// valid while entries are added and the table grows, until its entry is erased or the table
// is reset or destroyed. Entries are released only all together.
//
// Threads: const members only read; a table may be read from several threads while nobody
// changes it. Every change must be serialised by the caller.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

#include "qtl.h"
#include "qtl_chains.h"

// Bump allocator of equal-sized entries. Blocks are 512 bytes at first, the block size
// doubling after every four blocks up to 4096 bytes (never less than one entry); an entry
// never moves, and everything is freed at once by destroy() or the destructor.
class NESTRELL_EXPORT QTL_NODE_POOL
{
public:
    // Entries of `node_size` bytes aligned to `alignment` (a power of two, at most
    // alignof(std::max_align_t); a bad value is a fatal internal error).
    QTL_NODE_POOL(std::size_t node_size, std::size_t alignment);
    ~QTL_NODE_POOL();
    QTL_NODE_POOL(const QTL_NODE_POOL&) = delete;
    QTL_NODE_POOL& operator=(const QTL_NODE_POOL&) = delete;

    // Storage for one entry (not cleared). Throws std::bad_alloc as operator new does.
    void* allocate();
    // Frees every block; the pool can be used again afterwards.
    void destroy();

    std::size_t get_block_count() const { return m_blocks.size(); }
    std::size_t get_allocated_count() const { return m_allocated; }

private:
    std::size_t m_node_size;
    std::vector<unsigned char*> m_blocks;
    unsigned char* m_cursor;
    unsigned char* m_end;
    std::size_t m_allocated;
};

// Fatal internal error of a bad rehash size (module tag "QTL"); does not return.
[[noreturn]] NESTRELL_EXPORT void qtl_hash_lite_bad_size(int size);

template <class K>
struct QTL_HASH_LITE_BUCKET
{
    std::uint32_t operator()(const K& key) const { return static_cast<std::uint32_t>(key); }
};

template <class K, class V, class H = QTL_HASH_LITE_BUCKET<K>>
class QTL_HASH_LITE
{
public:
    struct NODE
    {
        K m_key;
        V m_value;
        NODE* m_next;
    };

    QTL_HASH_LITE()
        : m_count(0), m_bucket_count(static_cast<std::uint32_t>(qtl_hash_lite_get_next_prime(60))),
          m_threshold(m_bucket_count * 4 / 5), m_buckets(nullptr), m_free(nullptr), m_pool(nullptr)
    {
    }

    ~QTL_HASH_LITE() { release(); }

    QTL_HASH_LITE(const QTL_HASH_LITE& other) : QTL_HASH_LITE() { copy_from(other); }

    QTL_HASH_LITE& operator=(const QTL_HASH_LITE& other)
    {
        if (this != &other)
        {
            release();
            copy_from(other);
        }
        return *this;
    }

    // The value of the key; an entry with a value-initialised V is added first when the key is
    // not there.
    V& find_or_insert(const K& key)
    {
        if (m_buckets == nullptr)
        {
            allocate_buckets();
            create_node_pool();
        }
        NODE*& head = m_buckets[bucket_of(key)];
        if (NODE* found = qtl_chain_find(head, [&key](const K& other) { return other == key; }))
        {
            return found->m_value;
        }
        NODE* node = new_node(key, V(), head);
        head = node;
        if (m_count > m_threshold)
        {
            rehash(0);
        }
        return node->m_value;
    }
    V& operator[](const K& key) { return find_or_insert(key); }

    // The value stored under the key, or null.
    const V* find(const K& key) const
    {
        const NODE* node = find_node(key);
        return node != nullptr ? &node->m_value : nullptr;
    }
    V* find(const K& key)
    {
        NODE* node = find_node(key);
        return node != nullptr ? &node->m_value : nullptr;
    }

    // Removes the key's entry onto the free list, where the next new entry takes it from;
    // false when there is none.
    bool erase(const K& key)
    {
        if (m_buckets == nullptr)
        {
            return false;
        }
        NODE** link = &m_buckets[bucket_of(key)];
        for (NODE* node = *link; node != nullptr; link = &node->m_next, node = node->m_next)
        {
            if (node->m_key == key)
            {
                *link = node->m_next;
                node->~NODE();
                m_free = ::new (static_cast<void*>(node)) FREE{m_free};
                --m_count;
                return true;
            }
        }
        return false;
    }

    // Empties the table: releases the pool and leaves a zeroed array of
    // qtl_hash_lite_get_next_prime(60) buckets and a fresh pool.
    void reset()
    {
        release();
        m_bucket_count = static_cast<std::uint32_t>(qtl_hash_lite_get_next_prime(60));
        m_threshold = m_bucket_count * 4 / 5;
        allocate_buckets();
        create_node_pool();
    }

    // Sets the bucket count to `size` (0: the growth step of the current count) and the
    // threshold to 4/5 of it; relinks every entry when the table has buckets. A negative
    // size is a fatal internal error.
    void rehash(int size)
    {
        if (size < 0)
        {
            qtl_hash_lite_bad_size(size);
        }
        const std::uint32_t new_count =
            size == 0 ? static_cast<std::uint32_t>(
                            qtl_hash_lite_50_percent_increase_size(static_cast<int>(m_bucket_count)))
                      : static_cast<std::uint32_t>(size);
        m_threshold = new_count * 4 / 5;
        if (m_buckets == nullptr)
        {
            m_bucket_count = new_count;
            return;
        }
        NODE** new_buckets = new NODE*[new_count]();
        NODE** old_buckets = m_buckets;
        const std::uint32_t old_count = m_bucket_count;
        m_bucket_count = new_count;
        qtl_chains_relink(old_buckets, old_count, new_buckets, [this](const K& key) { return bucket_of(key); });
        m_buckets = new_buckets;
        delete[] old_buckets;
    }

    // A new entry (key, value, next) from the free list or the pool; the count grows by 1.
    // The caller links it in.
    NODE* new_node(const K& key, const V& value, NODE* next)
    {
        void* storage;
        if (m_free != nullptr)
        {
            storage = m_free;
            m_free = m_free->m_next;
        }
        else
        {
            if (m_pool == nullptr)
            {
                create_node_pool();
            }
            storage = m_pool->allocate();
        }
        NODE* node = ::new (storage) NODE{key, value, next};
        ++m_count;
        return node;
    }

    // A zeroed bucket array of the current bucket count (replacing none).
    void allocate_buckets() { m_buckets = new NODE*[m_bucket_count](); }
    void create_node_pool()
    {
        if (m_pool == nullptr)
        {
            m_pool = new QTL_NODE_POOL(sizeof(NODE), alignof(NODE));
        }
    }

    std::uint32_t size() const { return m_count; }
    std::uint32_t bucket_count() const { return m_bucket_count; }
    std::uint32_t get_threshold() const { return m_threshold; }
    bool has_buckets() const { return m_buckets != nullptr; }
    const QTL_NODE_POOL* get_node_pool() const { return m_pool; }

    // Calls f(key, value) for every entry: chains from 0 upwards, each from its head.
    // f must not add or erase entries.
    template <class F>
    void for_each(F&& f) const
    {
        qtl_chains_for_each(m_buckets, m_bucket_count,
                            [&f](const NODE* node) { f(node->m_key, node->m_value); });
    }
    template <class F>
    void for_each(F&& f)
    {
        qtl_chains_for_each(m_buckets, m_bucket_count,
                            [&f](NODE* node) { f(static_cast<const K&>(node->m_key), node->m_value); });
    }

private:
    // An erased entry's storage while it waits on the free list.
    struct FREE
    {
        FREE* m_next;
    };

    std::uint32_t bucket_of(const K& key) const { return H()(key) % m_bucket_count; }

    NODE* find_node(const K& key) const
    {
        if (m_buckets == nullptr)
        {
            return nullptr;
        }
        return qtl_chain_find(m_buckets[bucket_of(key)], [&key](const K& other) { return other == key; });
    }

    // Destroys every entry and frees the array and the pool; the counts stay for the caller.
    void release()
    {
        for (std::uint32_t i = 0; m_buckets != nullptr && i < m_bucket_count; ++i)
        {
            for (NODE* node = m_buckets[i]; node != nullptr;)
            {
                NODE* next = node->m_next;
                node->~NODE();
                node = next;
            }
        }
        delete[] m_buckets;
        m_buckets = nullptr;
        m_free = nullptr;
        delete m_pool;
        m_pool = nullptr;
        m_count = 0;
    }

    void copy_from(const QTL_HASH_LITE& other)
    {
        m_bucket_count = other.m_bucket_count;
        m_threshold = other.m_threshold;
        if (other.m_count == 0)
        {
            return;
        }
        allocate_buckets();
        create_node_pool();
        other.for_each([this](const K& key, const V& value) {
            NODE*& head = m_buckets[bucket_of(key)];
            head = new_node(key, value, head);
        });
    }

    std::uint32_t m_count;
    std::uint32_t m_bucket_count;
    std::uint32_t m_threshold;
    NODE** m_buckets;
    FREE* m_free;
    QTL_NODE_POOL* m_pool;
};
