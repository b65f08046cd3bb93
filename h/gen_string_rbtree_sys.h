// GEN_STRING_HASH<T>: a string-keyed hash table whose buckets are red-black trees ordered by
// the key bytes. Every entry is also threaded on one insertion-order list, so the table grows
// by re-linking its nodes: nodes never move, and a reference to a stored value stays valid for
// the life of the table. Entries are never removed.
//
// Keys are compared exactly (case-sensitive). A table is modified by one thread at a time;
// once nobody modifies it, any number of threads may call find() at once.
#pragma once

#include <cstdint>
#include <string>

// Hash of a NUL-terminated text: h = h ^ ((h << 5) + (h >> 2) + c) over the bytes c taken as
// signed 8-bit numbers, in unsigned 32-bit arithmetic.
std::uint32_t gen_string_rbtree_hash(const char* text);

// Byte-wise order of two keys: bytes compared as unsigned, a proper prefix first.
// Negative, zero or positive like strcmp.
int gen_string_rbtree_compare(const std::string& key, const char* text);

// Fatal reports of a rotation about a node that lacks its pivot child (a corrupted tree).
[[noreturn]] void gen_string_rbtree_report_left_rotation();
[[noreturn]] void gen_string_rbtree_report_right_rotation();

// Bucket count to grow to for a requested size (the base library's sizing).
std::uint64_t gen_string_rbtree_next_size(std::uint64_t requested);

template <class T>
struct GEN_STRING_HASH_ENTRY
{
    std::string first;
    T second;
};

template <class T>
class GEN_STRING_RBTREE;

template <class T>
struct GEN_STRING_RBTREE_NODE
{
    enum COLOR : unsigned char { RED, BLACK };

    GEN_STRING_HASH_ENTRY<T>* m_entry = nullptr;
    GEN_STRING_RBTREE_NODE* m_parent = nullptr;
    GEN_STRING_RBTREE_NODE* m_left = nullptr;
    GEN_STRING_RBTREE_NODE* m_right = nullptr;
    GEN_STRING_RBTREE_NODE* m_prev = nullptr;
    GEN_STRING_RBTREE_NODE* m_next = nullptr;
    GEN_STRING_RBTREE<T>* m_tree = nullptr;
    COLOR m_color = BLACK;
};

// One bucket: a red-black tree with a sentinel of its own.
template <class T>
class GEN_STRING_RBTREE
{
public:
    using NODE = GEN_STRING_RBTREE_NODE<T>;

    GEN_STRING_RBTREE()
    {
        m_nil = new NODE;
        m_nil->m_color = NODE::BLACK;
        m_nil->m_left = m_nil;
        m_nil->m_right = m_nil;
        m_root = m_nil;
    }

    ~GEN_STRING_RBTREE()
    {
        free_subtree(m_root);
        delete m_nil;
    }

    GEN_STRING_RBTREE(const GEN_STRING_RBTREE&) = delete;
    GEN_STRING_RBTREE& operator=(const GEN_STRING_RBTREE&) = delete;

    NODE* nil() const { return m_nil; }
    int count() const { return m_count; }

    NODE* find(const char* text) const
    {
        NODE* x = m_root;
        while (x != m_nil)
        {
            int c = gen_string_rbtree_compare(x->m_entry->first, text);
            if (c == 0)
                return x;
            x = c > 0 ? x->m_left : x->m_right;
        }
        return nullptr;
    }

    // Links a node whose links are already this tree's nil() and restores the colours.
    void insert(NODE* z)
    {
        NODE* y = m_nil;
        NODE* x = m_root;
        const std::string& key = z->m_entry->first;
        while (x != m_nil)
        {
            y = x;
            x = gen_string_rbtree_compare(x->m_entry->first, key.c_str()) > 0 ? x->m_left : x->m_right;
        }
        z->m_parent = y;
        if (y == m_nil)
            m_root = z;
        else if (gen_string_rbtree_compare(y->m_entry->first, key.c_str()) > 0)
            y->m_left = z;
        else
            y->m_right = z;
        ++m_count;
        insert_fixup(z);
    }

    // Forgets every node (they stay allocated and are re-inserted by the table).
    void empty()
    {
        m_root = m_nil;
        m_count = 0;
    }

private:
    void left_rotate(NODE* x)
    {
        if (x->m_right == m_nil)
            gen_string_rbtree_report_left_rotation();
        NODE* y = x->m_right;
        x->m_right = y->m_left;
        if (y->m_left != m_nil)
            y->m_left->m_parent = x;
        y->m_parent = x->m_parent;
        if (x->m_parent == m_nil)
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
        if (y->m_left == m_nil)
            gen_string_rbtree_report_right_rotation();
        NODE* x = y->m_left;
        y->m_left = x->m_right;
        if (x->m_right != m_nil)
            x->m_right->m_parent = y;
        x->m_parent = y->m_parent;
        if (y->m_parent == m_nil)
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
            NODE* p = z->m_parent;
            NODE* g = p->m_parent;
            if (p == g->m_left)
            {
                NODE* u = g->m_right;
                if (u->m_color == NODE::RED)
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
                if (u->m_color == NODE::RED)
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

    // Post-order: right subtree, left subtree, then the node with its record (key first).
    void free_subtree(NODE* x)
    {
        if (x == m_nil)
            return;
        free_subtree(x->m_right);
        free_subtree(x->m_left);
        delete x->m_entry;
        delete x;
    }

    NODE* m_root;
    NODE* m_nil;
    int m_count = 0;
};

template <class T>
class GEN_STRING_HASH
{
public:
    using NODE = GEN_STRING_RBTREE_NODE<T>;
    using TREE = GEN_STRING_RBTREE<T>;

    // Points at one entry; the end iterator holds no node.
    class iterator
    {
    public:
        iterator() = default;
        explicit iterator(NODE* node) : m_node(node) {}
        GEN_STRING_HASH_ENTRY<T>& operator*() const { return *m_node->m_entry; }
        GEN_STRING_HASH_ENTRY<T>* operator->() const { return m_node->m_entry; }
        bool operator==(const iterator& other) const { return m_node == other.m_node; }
        bool operator!=(const iterator& other) const { return m_node != other.m_node; }

    private:
        NODE* m_node = nullptr;
    };

    GEN_STRING_HASH()
    {
        m_buckets = new TREE*[m_bucket_count]();
    }

    ~GEN_STRING_HASH()
    {
        for (int i = 0; i < m_bucket_count; ++i)
        {
            delete m_buckets[i];
            m_buckets[i] = nullptr;
        }
        delete[] m_buckets;
    }

    GEN_STRING_HASH(const GEN_STRING_HASH&) = delete;
    GEN_STRING_HASH& operator=(const GEN_STRING_HASH&) = delete;

    int bucket_count() const { return m_bucket_count; }
    int size() const { return m_count; }

    iterator end() const { return iterator(); }

    // Changes nothing and allocates nothing.
    iterator find(const char* text) const
    {
        TREE* tree = m_buckets[bucket_of(text, m_bucket_count)];
        return tree ? iterator(tree->find(text)) : end();
    }

    // The value stored for `text`, inserted with a value-initialised T when absent.
    T& operator[](const char* text)
    {
        int index = bucket_of(text, m_bucket_count);
        TREE* tree = m_buckets[index];
        if (tree)
        {
            if (NODE* found = tree->find(text))
                return found->m_entry->second;
        }
        else
        {
            tree = new TREE;
            m_buckets[index] = tree;
        }
        NODE* node = new NODE;
        try
        {
            node->m_entry = new GEN_STRING_HASH_ENTRY<T>{std::string(text), T()};
        }
        catch (...)
        {
            delete node;
            throw;
        }
        node->m_parent = node->m_left = node->m_right = tree->nil();
        node->m_tree = tree;
        tree->insert(node);
        node->m_prev = m_last;
        node->m_next = nullptr;
        if (m_last)
            m_last->m_next = node;
        else
            m_first = node;
        m_last = node;
        ++m_count;
        if (m_auto_grow && m_count >= m_bucket_count)
            rehash(static_cast<int>(gen_string_rbtree_next_size(2 * static_cast<std::uint64_t>(m_count))));
        return node->m_entry->second;
    }

    // Grows to `count` buckets; a count not above the current one changes nothing. The new
    // bucket array is allocated before anything changes, and the nodes are re-linked in
    // insertion order without moving.
    void rehash(int count)
    {
        if (count <= m_bucket_count)
            return;
        TREE** buckets = new TREE*[count]();
        for (int i = 0; i < m_bucket_count && i < count; ++i)
        {
            if (m_buckets[i])
                m_buckets[i]->empty();
            buckets[i] = m_buckets[i];
        }
        delete[] m_buckets;
        m_buckets = buckets;
        m_bucket_count = count;
        for (NODE* node = m_first; node; node = node->m_next)
        {
            int index = bucket_of(node->m_entry->first.c_str(), m_bucket_count);
            TREE* tree = m_buckets[index];
            if (!tree)
            {
                tree = new TREE;
                m_buckets[index] = tree;
            }
            node->m_parent = node->m_left = node->m_right = tree->nil();
            node->m_tree = tree;
            tree->insert(node);
        }
    }

private:
    static int bucket_of(const char* text, int count)
    {
        return static_cast<int>(gen_string_rbtree_hash(text) % static_cast<std::uint32_t>(count));
    }

    int m_bucket_count = 1021;
    int m_count = 0;
    bool m_auto_grow = true;
    NODE* m_first = nullptr;
    NODE* m_last = nullptr;
    TREE** m_buckets = nullptr;
};
