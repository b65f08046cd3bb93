// Chain walks shared by the chained hash tables (QTL_HASH, QTL_HASH_LITE). A table is an
// array of chain heads; a node links to the next node of its chain through m_next.
#pragma once

#include <cstdint>

// Calls f(node) for every node: chains from 0 upwards, each from its head. A null array
// holds no node. f must not relink nodes.
template <class NODE, class F>
void qtl_chains_for_each(NODE* const* buckets, std::uint32_t count, F&& f)
{
    for (std::uint32_t i = 0; buckets != nullptr && i < count; ++i)
    {
        for (NODE* node = buckets[i]; node != nullptr; node = node->m_next)
        {
            f(node);
        }
    }
}

// Moves every node of `old_count` old chains onto the new chains: old chains from 0 upwards,
// each from its head, every node pushed onto the head of new chain bucket_of(node->m_key).
template <class NODE, class BUCKET_OF>
void qtl_chains_relink(NODE* const* old_buckets, std::uint32_t old_count, NODE** new_buckets, BUCKET_OF&& bucket_of)
{
    for (std::uint32_t i = 0; old_buckets != nullptr && i < old_count; ++i)
    {
        NODE* node = old_buckets[i];
        while (node != nullptr)
        {
            NODE* next = node->m_next;
            NODE*& head = new_buckets[bucket_of(node->m_key)];
            node->m_next = head;
            head = node;
            node = next;
        }
    }
}

// The first node of the chain whose key `equal` accepts, or null.
template <class NODE, class EQUAL>
NODE* qtl_chain_find(NODE* head, EQUAL&& equal)
{
    for (NODE* node = head; node != nullptr; node = node->m_next)
    {
        if (equal(node->m_key))
        {
            return node;
        }
    }
    return nullptr;
}
