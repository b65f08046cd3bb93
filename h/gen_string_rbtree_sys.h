// GEN_STRING_HASH<T>: a string-keyed hash table whose buckets are red-black trees ordered by
// the key bytes. Every entry is also threaded on one insertion-order list, so the table grows
// by re-linking its nodes: nodes never move, and a reference to a stored value stays valid for
// the life of the table. Entries are never removed.
//
// Storage: each entry is one block of the table's arena, holding the node, its record and
// the key's bytes (with their length and hash) side by side, so that a search step reads one
// place. Arena blocks are released together by the destructor. A bucket slot holds the root
// of its tree directly; an absent child, an empty tree and the root's parent are null.
//
// Keys are compared exactly (case-sensitive). A table is modified by one thread at a time;
// once nobody modifies it, any number of threads may call find() at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>

// Hash of a NUL-terminated text: h = h ^ ((h << 5) + (h >> 2) + c) over the bytes c taken as
// signed 8-bit numbers, in unsigned 32-bit arithmetic.
std::uint32_t gen_string_rbtree_hash(const char* text);

// Byte-wise order of two keys: bytes compared as unsigned, a proper prefix first.
// Negative, zero or positive like strcmp.
inline int gen_string_rbtree_compare(const char* a, std::size_t a_length, const char* b, std::size_t b_length)
{
    int c = std::memcmp(a, b, a_length < b_length ? a_length : b_length);
    if (c != 0)
        return c;
    return a_length < b_length ? -1 : a_length > b_length ? 1 : 0;
}
int gen_string_rbtree_compare(const std::string& key, const char* text);

// A text made ready for a search: its bytes (NUL-terminated), its length and its hash.
struct GEN_STRING_HASH_KEY
{
    const char* text;
    std::size_t length;
    std::uint32_t hash;
};

// The key of `text` as it is: its length and hash in one pass.
GEN_STRING_HASH_KEY gen_string_rbtree_key(const char* text);

// The key of `text` upper-cased (ASCII letters only, like gen_toupper): one pass upper-cases
// into `buffer`, measures and hashes. The key's bytes live in `buffer` until it next changes;
// the buffer only grows, so a caller that keeps it allocates nothing once it has seen its
// longest text. `text` must not point into `buffer`.
GEN_STRING_HASH_KEY gen_string_rbtree_upper_key(const char* text, std::string& buffer);

// Fatal reports of a rotation about a node that lacks its pivot child (a corrupted tree).
[[noreturn]] void gen_string_rbtree_report_left_rotation();
[[noreturn]] void gen_string_rbtree_report_right_rotation();

// Bucket count to grow to for a requested size (the base library's sizing).
std::uint64_t gen_string_rbtree_next_size(std::uint64_t requested);

// The bump allocator behind one table: blocks of growing size (a key too long for a normal
// block gets a block of its own), never freed one by one; the destructor frees them all.
class GEN_STRING_HASH_ARENA
{
public:
    GEN_STRING_HASH_ARENA() = default;
    ~GEN_STRING_HASH_ARENA();
    GEN_STRING_HASH_ARENA(const GEN_STRING_HASH_ARENA&) = delete;
    GEN_STRING_HASH_ARENA& operator=(const GEN_STRING_HASH_ARENA&) = delete;

    // `size` bytes aligned to `align` (a power of two not above the default new alignment).
    void* allocate(std::size_t size, std::size_t align)
    {
        std::size_t start = (m_used + (align - 1)) & ~(align - 1);
        if (start <= m_capacity && size <= m_capacity - start)
        {
            m_used = start + size;
            return m_block + start;
        }
        return allocate_in_new_block(size);
    }

private:
    void* allocate_in_new_block(std::size_t size);

    char* m_block = nullptr;     // payload of the current block
    std::size_t m_used = 0;      // bytes of the current block handed out
    std::size_t m_capacity = 0;  // payload size of the current block
    std::size_t m_total = 0;     // payload bytes of all blocks
    void* m_blocks = nullptr;    // newest block; each block starts with a link to the one before
};

template <class T>
struct GEN_STRING_HASH_ENTRY
{
    std::string_view first;  // the key's bytes, inside the node's block
    T second;
};

template <class T>
struct GEN_STRING_RBTREE_NODE
{
    enum COLOR : unsigned char { RED, BLACK };

    // Read on insertion, growth and for the entry found.
    GEN_STRING_HASH_ENTRY<T> m_entry;
    GEN_STRING_RBTREE_NODE* m_parent = nullptr;
    GEN_STRING_RBTREE_NODE* m_prev = nullptr;
    GEN_STRING_RBTREE_NODE* m_next = nullptr;
    // Read by every search step, together with the key bytes that follow the node.
    std::uint32_t m_hash = 0;
    COLOR m_color = BLACK;
    std::size_t m_length = 0;
    GEN_STRING_RBTREE_NODE* m_left = nullptr;
    GEN_STRING_RBTREE_NODE* m_right = nullptr;

    // The key's bytes and a NUL, right after the node in the same block.
    const char* key() const { return reinterpret_cast<const char*>(this + 1); }
};

// One bucket's tree: the operations on the root that a bucket slot holds. The tree's nil (an
// absent child, the root's parent, the root of an empty tree) is null.
template <class T>
class GEN_STRING_RBTREE
{
public:
    using NODE = GEN_STRING_RBTREE_NODE<T>;

    explicit GEN_STRING_RBTREE(NODE*& root) : m_root(root) {}

    NODE* find(const GEN_STRING_HASH_KEY& key) const
    {
        NODE* x = m_root;
        while (x)
        {
            int c = gen_string_rbtree_compare(x->key(), x->m_length, key.text, key.length);
            if (c == 0)
                return x;
            x = c > 0 ? x->m_left : x->m_right;
        }
        return nullptr;
    }

    // Links a node whose tree links are null and restores the colours.
    void insert(NODE* z)
    {
        NODE* y = nullptr;
        NODE* x = m_root;
        bool lower = false;
        while (x)
        {
            y = x;
            lower = gen_string_rbtree_compare(x->key(), x->m_length, z->key(), z->m_length) > 0;
            x = lower ? x->m_left : x->m_right;
        }
        z->m_parent = y;
        if (!y)
            m_root = z;
        else if (lower)
            y->m_left = z;
        else
            y->m_right = z;
        insert_fixup(z);
    }

private:
    static bool is_red(const NODE* x) { return x && x->m_color == NODE::RED; }

    void left_rotate(NODE* x)
    {
        if (!x->m_right)
            gen_string_rbtree_report_left_rotation();
        NODE* y = x->m_right;
        x->m_right = y->m_left;
        if (y->m_left)
            y->m_left->m_parent = x;
        y->m_parent = x->m_parent;
        if (!x->m_parent)
            m_root = y;
        else if (x == x->m_parent->m_left)
            x->m_parent->m_left = y;
        else
            x->m_parent->m_right = y;
        y->m_left = x;
        x->m_parent = y;
    }

    void right_rotate(NODE* y)
    {
        if (!y->m_left)
            gen_string_rbtree_report_right_rotation();
        NODE* x = y->m_left;
        y->m_left = x->m_right;
        if (x->m_right)
            x->m_right->m_parent = y;
        x->m_parent = y->m_parent;
        if (!y->m_parent)
            m_root = x;
        else if (y == y->m_parent->m_right)
            y->m_parent->m_right = x;
        else
            y->m_parent->m_left = x;
        x->m_right = y;
        y->m_parent = x;
    }

    void insert_fixup(NODE* z)
    {
        z->m_color = NODE::RED;
        while (z != m_root && z->m_parent->m_color == NODE::RED)
        {
            // A red parent is never the root, so the grandparent exists.
            NODE* p = z->m_parent;
            NODE* g = p->m_parent;
            if (p == g->m_left)
            {
                NODE* u = g->m_right;
                if (is_red(u))
                {
                    p->m_color = NODE::BLACK;
                    u->m_color = NODE::BLACK;
                    g->m_color = NODE::RED;
                    z = g;
                }
                else
                {
                    if (z == p->m_right)
                    {
                        z = p;
                        left_rotate(z);
                        p = z->m_parent;
                    }
                    p->m_color = NODE::BLACK;
                    g->m_color = NODE::RED;
                    right_rotate(g);
                }
            }
            else
            {
                NODE* u = g->m_left;
                if (is_red(u))
                {
                    p->m_color = NODE::BLACK;
                    u->m_color = NODE::BLACK;
                    g->m_color = NODE::RED;
                    z = g;
                }
                else
                {
                    if (z == p->m_left)
                    {
                        z = p;
                        right_rotate(z);
                        p = z->m_parent;
                    }
                    p->m_color = NODE::BLACK;
                    g->m_color = NODE::RED;
                    left_rotate(g);
                }
            }
        }
        m_root->m_color = NODE::BLACK;
    }

    NODE*& m_root;
};

template <class T>
class GEN_STRING_HASH
{
public:
    using NODE = GEN_STRING_RBTREE_NODE<T>;
    using TREE = GEN_STRING_RBTREE<T>;
    static_assert(alignof(NODE) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "the arena aligns to the default new alignment");

    // Points at one entry; the end iterator holds no node.
    class iterator
    {
    public:
        iterator() = default;
        explicit iterator(NODE* node) : m_node(node) {}
        GEN_STRING_HASH_ENTRY<T>& operator*() const { return m_node->m_entry; }
        GEN_STRING_HASH_ENTRY<T>* operator->() const { return &m_node->m_entry; }
        bool operator==(const iterator& other) const { return m_node == other.m_node; }
        bool operator!=(const iterator& other) const { return m_node != other.m_node; }

    private:
        NODE* m_node = nullptr;
    };

    GEN_STRING_HASH()
    {
        m_buckets = new NODE*[m_bucket_count]();
    }

    // The records' values are destroyed, then the arena frees every node at once.
    ~GEN_STRING_HASH()
    {
        if constexpr (!std::is_trivially_destructible_v<T>)
        {
            for (NODE* node = m_first; node; node = node->m_next)
                node->~NODE();
        }
        delete[] m_buckets;
    }

    GEN_STRING_HASH(const GEN_STRING_HASH&) = delete;
    GEN_STRING_HASH& operator=(const GEN_STRING_HASH&) = delete;

    int bucket_count() const { return m_bucket_count; }
    int size() const { return m_count; }

    iterator end() const { return iterator(); }

    // Changes nothing and allocates nothing.
    iterator find(const char* text) const { return find(gen_string_rbtree_key(text)); }

    // `key` must be the key of its text (gen_string_rbtree_key or gen_string_rbtree_upper_key).
    iterator find(const GEN_STRING_HASH_KEY& key) const
    {
        return iterator(TREE(m_buckets[bucket_of(key.hash, m_bucket_count)]).find(key));
    }

    // The value stored for `text`, inserted with a value-initialised T when absent.
    T& operator[](const char* text) { return (*this)[gen_string_rbtree_key(text)]; }

    T& operator[](const GEN_STRING_HASH_KEY& key)
    {
        TREE tree(m_buckets[bucket_of(key.hash, m_bucket_count)]);
        if (NODE* found = tree.find(key))
            return found->m_entry.second;
        void* block = m_arena.allocate(sizeof(NODE) + key.length + 1, alignof(NODE));
        char* bytes = static_cast<char*>(block) + sizeof(NODE);
        std::memcpy(bytes, key.text, key.length);
        bytes[key.length] = '\0';
        NODE* node = new (block) NODE{{std::string_view(bytes, key.length), T()}};
        node->m_hash = key.hash;
        node->m_length = key.length;
        tree.insert(node);
        node->m_prev = m_last;
        if (m_last)
            m_last->m_next = node;
        else
            m_first = node;
        m_last = node;
        ++m_count;
        if (m_auto_grow && m_count >= m_bucket_count)
            rehash(static_cast<int>(gen_string_rbtree_next_size(2 * static_cast<std::uint64_t>(m_count))));
        return node->m_entry.second;
    }

    // Grows to `count` buckets; a count not above the current one changes nothing. The new
    // bucket array is allocated before anything changes, and the nodes are re-linked in
    // insertion order without moving (each node keeps its key's hash, so no key is read).
    void rehash(int count)
    {
        if (count <= m_bucket_count)
            return;
        NODE** buckets = new NODE*[count]();
        delete[] m_buckets;
        m_buckets = buckets;
        m_bucket_count = count;
        for (NODE* node = m_first; node; node = node->m_next)
        {
            node->m_parent = node->m_left = node->m_right = nullptr;
            TREE(m_buckets[bucket_of(node->m_hash, m_bucket_count)]).insert(node);
        }
    }

    // The structure, read-only, for walking it: the root of a bucket's tree (null while the
    // bucket is empty; 0 <= bucket < bucket_count()), and the ends of the insertion-order list.
    const NODE* bucket_root(int bucket) const { return m_buckets[bucket]; }
    const NODE* first_node() const { return m_first; }
    const NODE* last_node() const { return m_last; }

private:
    static std::size_t bucket_of(std::uint32_t hash, int count)
    {
        return hash % static_cast<std::uint32_t>(count);
    }

    int m_bucket_count = 1021;
    int m_count = 0;
    bool m_auto_grow = true;
    NODE* m_first = nullptr;
    NODE* m_last = nullptr;
    NODE** m_buckets = nullptr;  // each slot holds its tree's root, null while empty
    GEN_STRING_HASH_ARENA m_arena;
};
