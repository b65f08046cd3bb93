#include "qtl_hash.h"

#include "gen.h"
#include "qtl.h"

#include <new>

namespace
{
// Lower-case fold of one key character as the C locale's tolower does it: the
// letters A to Z become a to z, every other value (bytes 0x80 to 0xFF taken as
// negative numbers included) stays as it is. gen_stricmp folds the same letters,
// so keys that compare equal always share a chain.
inline int fold(char c)
{
    const int value = static_cast<signed char>(c);
    return (value >= 'A' && value <= 'Z') ? value + ('a' - 'A') : value;
}
}  // namespace

QTL_HASH::QTL_HASH() : m_bucket_count(0), m_entry_count(0), m_buckets(nullptr)
{
    m_buckets = new NODE*[INITIAL_BUCKET_COUNT]();
    m_bucket_count = INITIAL_BUCKET_COUNT;
}

QTL_HASH::~QTL_HASH()
{
    clear();
}

uint32_t QTL_HASH::get_hash_code(const char* key)
{
    uint32_t h = 0;
    for (const char* p = key; *p != '\0'; ++p)
    {
        h ^= static_cast<uint32_t>(fold(*p)) + (h << 5) + (h >> 2);
    }
    return h;
}

QTL_HASH::NODE* QTL_HASH::find_node(const char* key) const
{
    if (m_buckets == nullptr)
    {
        return nullptr;
    }
    for (NODE* node = m_buckets[get_hash_code(key) % m_bucket_count]; node != nullptr; node = node->m_next)
    {
        if (gen_stricmp(node->m_key, key) == 0)
        {
            return node;
        }
    }
    return nullptr;
}

QTL_HASH::NODE* QTL_HASH::add_node(const char* key, int value)
{
    if (m_buckets == nullptr)
    {
        m_buckets = new NODE*[INITIAL_BUCKET_COUNT]();
        m_bucket_count = INITIAL_BUCKET_COUNT;
    }
    NODE*& head = m_buckets[get_hash_code(key) % m_bucket_count];
    NODE* node = new NODE{key, value, head, nullptr};
    if (head != nullptr)
    {
        head->m_prev = node;
    }
    head = node;
    ++m_entry_count;
    reserve(m_entry_count);
    return node;
}

int& QTL_HASH::find_or_insert(const char* key)
{
    NODE* node = find_node(key);
    if (node == nullptr)
    {
        node = add_node(key, 0);
    }
    return node->m_value;
}

bool QTL_HASH::insert(const char* key, int value)
{
    if (find_node(key) != nullptr)
    {
        return false;
    }
    add_node(key, value);
    return true;
}

bool QTL_HASH::contains(const char* key) const
{
    return find_node(key) != nullptr;
}

const int* QTL_HASH::find(const char* key) const
{
    const NODE* node = find_node(key);
    return node != nullptr ? &node->m_value : nullptr;
}

void QTL_HASH::reserve(uint32_t n)
{
    const uint32_t target = (n / 4) * 5;
    if (m_buckets == nullptr || m_bucket_count >= target)
    {
        return;
    }
    const uint32_t new_count = qtl_hash_50_percent_increase_size(target);
    if (new_count <= m_bucket_count)
    {
        return;
    }
    NODE** new_buckets = new NODE*[new_count]();

    NODE** old_buckets = m_buckets;
    const uint32_t old_count = m_bucket_count;
    m_buckets = new_buckets;
    m_bucket_count = new_count;
    for (uint32_t i = 0; i < old_count; ++i)
    {
        NODE* node = old_buckets[i];
        while (node != nullptr)
        {
            NODE* next = node->m_next;
            NODE*& head = m_buckets[get_hash_code(node->m_key) % m_bucket_count];
            node->m_prev = nullptr;
            node->m_next = head;
            if (head != nullptr)
            {
                head->m_prev = node;
            }
            head = node;
            node = next;
        }
    }
    delete[] old_buckets;
}

void QTL_HASH::clear()
{
    if (m_buckets != nullptr)
    {
        for (uint32_t i = 0; i < m_bucket_count; ++i)
        {
            NODE* node = m_buckets[i];
            while (node != nullptr)
            {
                NODE* next = node->m_next;
                delete node;
                node = next;
            }
            m_buckets[i] = nullptr;
        }
        delete[] m_buckets;
        m_buckets = nullptr;
    }
    m_bucket_count = 0;
    m_entry_count = 0;
}
