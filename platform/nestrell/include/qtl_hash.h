// Chained hash map QTL_HASH<K, V>.
//
// Layout and order, which callers (and the saved forms they write) rely on:
// - A new table has 61 chains (INITIAL_BUCKET_COUNT) unless it is made with another count.
// - The chain of a key is its hash code modulo the bucket count. The code of an integer or
//   enumeration key is the key taken as an unsigned 32-bit number; QTL_HASH<const char*, V>
//   is the string form (see below).
// - A new entry goes to the head of its chain.
// - After an entry is added, with n entries, the growth step of reserve(n) runs: when
//   (n / 4) * 5 exceeds the bucket count, the table grows to
//   qtl_hash_50_percent_increase_size((n / 4) * 5) chains and every entry is relinked at the
//   head of its new chain, the old chains taken from 0 upwards and each from its head.
// - for_each visits the chains from 0 upwards, each from its head.
// - A copy empties the target, takes the source's bucket count when it differs and adds
//   every source entry in that visiting order (so each chain comes out reversed).
// Entries never move: a reference to a value stays valid while other entries are added,
// however often the table grows, until its entry is removed.
//
// Storage: a table carves its entries in order from blocks of its own (8 entries first, each
// next block twice the last, at most 32 MiB), and a removed entry's place is taken by the next
// one added. reserve(n) also makes room in one block for the entries still to come up to n,
// so a table sized for its run fills a single block. remove_all and clear free the blocks.
// Bucket arrays and blocks of 2 MiB or more are mapped on their own, aligned to 2 MiB and
// advised for 2 MiB pages, so a large table takes a few page faults instead of thousands.
//
// String form: QTL_HASH<const char*, V> stores the key pointers it is given, never copies
// of the strings, so whoever adds a key keeps the string alive for as long as the table.
// Two keys that differ only in the case of the ASCII letters are one key.
//
// Threads: const members only read; a table may be read from several threads while
// nobody changes it. Every change must be serialised by the caller.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>

#include "qtl.h"
#include "qtl_chains.h"

// Hash code and equality of the string form: case-insensitive (ASCII letters).
NESTRELL_EXPORT std::uint32_t qtl_hash_string_code(const char* key);
NESTRELL_EXPORT bool qtl_hash_string_equal(const char* a, const char* b);

// Memory of the tables: `bytes` bytes aligned for any fundamental type, all bytes zero when
// `zeroed`; a failed request throws std::bad_alloc. Released with the same byte count.
NESTRELL_EXPORT void* qtl_hash_storage_allocate(std::size_t bytes, bool zeroed);
NESTRELL_EXPORT void qtl_hash_storage_release(void* storage, std::size_t bytes) noexcept;

template <class K>
struct QTL_HASH_KEY_TRAITS
{
    static std::uint32_t hash(const K& key) { return static_cast<std::uint32_t>(key); }
    static bool equal(const K& a, const K& b) { return a == b; }
};

template <>
struct QTL_HASH_KEY_TRAITS<const char*>
{
    static std::uint32_t hash(const char* key) { return qtl_hash_string_code(key); }
    static bool equal(const char* a, const char* b) { return qtl_hash_string_equal(a, b); }
};

template <class K, class V, class TRAITS = QTL_HASH_KEY_TRAITS<K>>
class QTL_HASH
{
public:
    // Number of chains of a table made without a count.
    static constexpr std::uint32_t INITIAL_BUCKET_COUNT = 61;

    QTL_HASH() : QTL_HASH(INITIAL_BUCKET_COUNT) {}

    // A table of `bucket_count` chains (0 takes INITIAL_BUCKET_COUNT).
    explicit QTL_HASH(std::uint32_t bucket_count)
        : m_bucket_count(bucket_count == 0 ? INITIAL_BUCKET_COUNT : bucket_count), m_entry_count(0),
          m_buckets(new_buckets(m_bucket_count)), m_blocks(nullptr), m_free(nullptr)
    {
    }

    ~QTL_HASH() { clear(); }

    QTL_HASH(const QTL_HASH& other)
        : m_bucket_count(0), m_entry_count(0), m_buckets(nullptr), m_blocks(nullptr), m_free(nullptr)
    {
        copy_from(other);
    }

    QTL_HASH& operator=(const QTL_HASH& other)
    {
        if (this != &other)
        {
            copy_from(other);
        }
        return *this;
    }

    // The value of the key; an entry with a value-initialised V is added first when the
    // key is not there.
    V& find_or_insert(const K& key)
    {
        NODE* node = find_node(key);
        if (node == nullptr)
        {
            node = add_node(key, V());
        }
        return node->m_value;
    }

    // Adds the pair only when the key is not there yet; a present key keeps its value.
    // Returns whether the pair was added.
    bool insert(const K& key, const V& value)
    {
        if (find_node(key) != nullptr)
        {
            return false;
        }
        add_node(key, value);
        return true;
    }

    bool contains(const K& key) const { return find_node(key) != nullptr; }

    // The value stored under the key, or null when there is none.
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

    // Removes the key's entry; false when there is none. Other entries keep their places.
    bool remove(const K& key)
    {
        if (m_buckets == nullptr)
        {
            return false;
        }
        NODE** link = &m_buckets[TRAITS::hash(key) % m_bucket_count];
        for (NODE* node = *link; node != nullptr; link = &node->m_next, node = node->m_next)
        {
            if (TRAITS::equal(node->m_key, key))
            {
                *link = node->m_next;
                node->~NODE();
                m_free = ::new (static_cast<void*>(node)) FREE_SLOT{m_free};
                --m_entry_count;
                return true;
            }
        }
        return false;
    }

    // Growth step for n entries (see the file comment), and room in one block for the
    // entries still to come up to n (unless places of removed entries wait to be taken).
    // Never shrinks; the entry count stays.
    void reserve(std::uint32_t n)
    {
        grow_for(n);
        if (n > m_entry_count && m_free == nullptr)
        {
            const std::size_t wanted = n - m_entry_count;
            if (m_blocks == nullptr || m_blocks->m_capacity - m_blocks->m_used < wanted)
            {
                add_block(wanted);
            }
        }
    }

    // Deletes every entry; the chains and their count stay.
    void remove_all()
    {
        destroy_entries();
        if (m_buckets != nullptr)
        {
            for (std::uint32_t i = 0; i < m_bucket_count; ++i)
            {
                m_buckets[i] = nullptr;
            }
        }
    }

    // Deletes every entry and the chains. A cleared table finds nothing; adding to it starts
    // again from a table of INITIAL_BUCKET_COUNT chains.
    void clear()
    {
        destroy_entries();
        release_buckets(m_buckets, m_bucket_count);
        m_buckets = nullptr;
        m_bucket_count = 0;
    }

    std::uint32_t get_bucket_count() const { return m_bucket_count; }
    std::uint32_t get_entry_count() const { return m_entry_count; }

    // Hash code of a key; its chain is the code modulo the bucket count.
    static std::uint32_t get_hash_code(const K& key) { return TRAITS::hash(key); }

    // Calls f(key, value) for every entry: chains from 0 upwards, each from its head.
    // f must not add or remove entries.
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
    struct NODE
    {
        K m_key;
        V m_value;
        NODE* m_next;
    };

    // The place of a removed entry until the next entry takes it.
    struct FREE_SLOT
    {
        FREE_SLOT* m_next;
    };

    // A block of entry places; its places follow the header, the first m_used of them taken.
    struct alignas(std::max_align_t) BLOCK
    {
        BLOCK* m_next;
        std::size_t m_capacity;
        std::size_t m_used;
    };

    static_assert(alignof(NODE) <= alignof(std::max_align_t), "entries need no more than fundamental alignment");

    static constexpr std::size_t FIRST_BLOCK_CAPACITY = 8;
    static constexpr std::size_t LARGEST_BLOCK_BYTES = std::size_t(32) << 20;
    static constexpr std::size_t NODES_OFFSET = (sizeof(BLOCK) + alignof(NODE) - 1) / alignof(NODE) * alignof(NODE);
    static constexpr std::size_t LARGEST_BLOCK_CAPACITY =
        (LARGEST_BLOCK_BYTES - NODES_OFFSET) / sizeof(NODE) > 0 ? (LARGEST_BLOCK_BYTES - NODES_OFFSET) / sizeof(NODE)
                                                                : 1;
    static constexpr bool TRIVIAL_ENTRIES =
        std::is_trivially_destructible<K>::value && std::is_trivially_destructible<V>::value;

    static std::size_t block_bytes(std::size_t capacity) { return NODES_OFFSET + capacity * sizeof(NODE); }

    static NODE** new_buckets(std::uint32_t count)
    {
        return static_cast<NODE**>(qtl_hash_storage_allocate(count * sizeof(NODE*), true));
    }

    static void release_buckets(NODE** buckets, std::uint32_t count)
    {
        qtl_hash_storage_release(buckets, count * sizeof(NODE*));
    }

    NODE* find_node(const K& key) const
    {
        if (m_buckets == nullptr)
        {
            return nullptr;
        }
        return qtl_chain_find(m_buckets[TRAITS::hash(key) % m_bucket_count],
                              [&key](const K& other) { return TRAITS::equal(other, key); });
    }

    NODE* add_node(const K& key, const V& value)
    {
        if (m_buckets == nullptr)
        {
            m_buckets = new_buckets(INITIAL_BUCKET_COUNT);
            m_bucket_count = INITIAL_BUCKET_COUNT;
        }
        NODE*& head = m_buckets[TRAITS::hash(key) % m_bucket_count];
        void* place = take_place();
        NODE* node;
        try
        {
            node = ::new (place) NODE{key, value, head};
        }
        catch (...)
        {
            m_free = ::new (place) FREE_SLOT{m_free};
            throw;
        }
        head = node;
        ++m_entry_count;
        grow_for(m_entry_count);
        return node;
    }

    // A place for one entry: the latest removed entry's, else the next one of the newest block.
    void* take_place()
    {
        if (m_free != nullptr)
        {
            FREE_SLOT* slot = m_free;
            m_free = slot->m_next;
            slot->~FREE_SLOT();
            return slot;
        }
        if (m_blocks == nullptr || m_blocks->m_used == m_blocks->m_capacity)
        {
            std::size_t capacity = m_blocks == nullptr ? FIRST_BLOCK_CAPACITY : 2 * m_blocks->m_capacity;
            add_block(capacity < LARGEST_BLOCK_CAPACITY ? capacity : LARGEST_BLOCK_CAPACITY);
        }
        BLOCK* block = m_blocks;
        return reinterpret_cast<unsigned char*>(block) + NODES_OFFSET + block->m_used++ * sizeof(NODE);
    }

    // Makes a block of `capacity` places (FIRST_BLOCK_CAPACITY at least) the newest.
    void add_block(std::size_t capacity)
    {
        if (capacity < FIRST_BLOCK_CAPACITY)
        {
            capacity = FIRST_BLOCK_CAPACITY;
        }
        void* storage = qtl_hash_storage_allocate(block_bytes(capacity), false);
        m_blocks = ::new (storage) BLOCK{m_blocks, capacity, 0};
    }

    // Destroys every entry and frees the blocks; the chains are left as they are.
    void destroy_entries()
    {
        if constexpr (!TRIVIAL_ENTRIES)
        {
            qtl_chains_for_each(m_buckets, m_bucket_count, [](NODE* node) { node->~NODE(); });
        }
        while (m_blocks != nullptr)
        {
            BLOCK* block = m_blocks;
            m_blocks = block->m_next;
            const std::size_t bytes = block_bytes(block->m_capacity);
            block->~BLOCK();
            qtl_hash_storage_release(block, bytes);
        }
        m_free = nullptr;
        m_entry_count = 0;
    }

    // Table growth for n entries (see the file comment).
    void grow_for(std::uint32_t n)
    {
        const std::uint32_t target = (n / 4) * 5;
        if (m_buckets != nullptr && m_bucket_count >= target)
        {
            return;
        }
        const std::uint32_t new_count = qtl_hash_50_percent_increase_size(target);
        if (m_buckets != nullptr && new_count <= m_bucket_count)
        {
            return;
        }
        relink(new_count);
    }

    // Moves every entry into a new array of `new_count` chains: old chains from 0 upwards,
    // each from its head, every entry pushed onto the head of its new chain.
    void relink(std::uint32_t new_count)
    {
        NODE** fresh = new_buckets(new_count);
        NODE** old_buckets = m_buckets;
        qtl_chains_relink(old_buckets, m_bucket_count, fresh,
                          [new_count](const K& key) { return TRAITS::hash(key) % new_count; });
        release_buckets(old_buckets, m_bucket_count);
        m_buckets = fresh;
        m_bucket_count = new_count;
    }

    void copy_from(const QTL_HASH& other)
    {
        remove_all();
        if (m_buckets == nullptr || m_bucket_count != other.m_bucket_count)
        {
            release_buckets(m_buckets, m_bucket_count);
            m_buckets = nullptr;
            m_bucket_count = other.m_bucket_count;
            if (m_bucket_count != 0)
            {
                m_buckets = new_buckets(m_bucket_count);
            }
        }
        if (other.m_entry_count != 0)
        {
            add_block(other.m_entry_count);
        }
        other.for_each([this](const K& key, const V& value) { add_node(key, value); });
    }

    std::uint32_t m_bucket_count;
    std::uint32_t m_entry_count;
    NODE** m_buckets;
    BLOCK* m_blocks;
    FREE_SLOT* m_free;
};
