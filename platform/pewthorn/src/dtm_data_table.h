// The tables of a node's own data (DTM_NODE::DATA_TABLE) and the hashing of their keys.
#pragma once

#include "dtm.h"

#include <algorithm>
#include <array>
#include <cstdint>

// Mixes a key's 32-bit fields: each field is multiplied by a constant of its own, the
// products are summed (they do not wait on each other), and the sum is mixed so that its low
// bits, which pick the slot, and its top bits, which make the tag, depend on every field.
// Fields are taken one by one: a key that was just stored field by field is read back the
// same way, without wider loads that would wait for the stores to drain.
class DTM_KEY_MIX
{
public:
    static constexpr int MAX_FIELDS = 12;

    void add(int field)
    {
        m_sum += static_cast<std::uint32_t>(field) * k_factors[m_fields++];
    }
    std::uint64_t value() const
    {
        std::uint64_t h = m_sum + static_cast<std::uint64_t>(m_fields);
        h ^= h >> 29;
        h *= 0xBF58476D1CE4E5B9ull;
        return h ^ (h >> 32);
    }

private:
    // Unrelated odd constants, one per field (the outputs of a splitmix64 sequence): with
    // related ones, such as multiples of one constant, keys whose fields trade small
    // differences would collide.
    static constexpr std::array<std::uint64_t, MAX_FIELDS> k_factors = [] {
        std::array<std::uint64_t, MAX_FIELDS> f{};
        std::uint64_t state = 0;
        for (std::uint64_t& factor : f)
        {
            state += 0x9E3779B97F4A7C15ull;
            std::uint64_t z = state;
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
            factor = (z ^ (z >> 31)) | 1;
        }
        return f;
    }();

    std::uint64_t m_sum = 0;
    int m_fields = 0;
};

inline std::uint64_t dtm_key_hash(const DTM_NODE::VALUE_KEY& k)
{
    static_assert(DTM_NODE::MAX_QUALIFIERS + 1 <= DTM_KEY_MIX::MAX_FIELDS);
    DTM_KEY_MIX mix;
    mix.add(k.m_kind);
    for (int i = 0; i < DTM_NODE::MAX_QUALIFIERS; ++i)
    {
        mix.add(k.m_qualifiers[i]);
    }
    return mix.value();
}

inline std::uint64_t dtm_key_hash(const DTM_NODE::ARC_KEY& k)
{
    DTM_KEY_MIX mix;
    mix.add(k.m_pair);
    mix.add(k.m_from);
    mix.add(k.m_to);
    mix.add(k.m_condition);
    mix.add(k.m_e0);
    mix.add(k.m_e1);
    return mix.value();
}

inline std::uint64_t dtm_key_hash(const DTM_NODE::REGISTER_KEY& k)
{
    DTM_KEY_MIX mix;
    mix.add(k.m_register);
    mix.add(k.m_kind);
    mix.add(k.m_e0);
    mix.add(k.m_e1);
    return mix.value();
}

// The tag of a slot that holds a key of this hash: its top bits, kept off 0 (a free slot).
inline std::uint8_t dtm_slot_tag(std::uint64_t hash)
{
    return static_cast<std::uint8_t>((hash >> 57) + 1);
}

template <class KEY, class VALUE, std::size_t INLINE>
template <class S>
S* DTM_NODE::DATA_TABLE<KEY, VALUE, INLINE>::probe(S* slots, std::size_t count, const KEY& key)
{
    if (count == 0)
    {
        return nullptr;
    }
    const std::uint64_t hash = dtm_key_hash(key);
    const std::uint8_t tag = dtm_slot_tag(hash);
    const std::size_t mask = count - 1;
    std::size_t i = hash & mask;
    for (std::size_t tried = 0; tried < count; ++tried, i = (i + 1) & mask)
    {
        if (slots[i].m_tag == 0 || (slots[i].m_tag == tag && slots[i].m_entry.m_key == key))
        {
            return &slots[i];
        }
    }
    return nullptr;
}

template <class KEY, class VALUE, std::size_t INLINE>
const VALUE* DTM_NODE::DATA_TABLE<KEY, VALUE, INLINE>::find(const KEY& key) const
{
    const SLOT* slot =
        m_heap.empty() ? probe(m_inline.data(), INLINE, key) : probe(m_heap.data(), m_heap.size(), key);
    return slot != nullptr && slot->m_tag != 0 ? &slot->m_entry.m_value : nullptr;
}

template <class KEY, class VALUE, std::size_t INLINE>
bool DTM_NODE::DATA_TABLE<KEY, VALUE, INLINE>::put(const KEY& key, const VALUE& value, bool add)
{
    static_assert((INLINE & (INLINE - 1)) == 0, "a power of two of inline slots, or none");
    SLOT* slot = m_heap.empty() ? probe(m_inline.data(), INLINE, key) : probe(m_heap.data(), m_heap.size(), key);
    if (slot != nullptr && slot->m_tag != 0)
    {
        slot->m_entry.m_value = value;
        return true;
    }
    if (!add)
    {
        return false;
    }
    if (m_heap.empty() ? m_count == INLINE : (m_count + 1) * 4 > m_heap.size() * 3)
    {
        rehash(m_heap.empty() ? std::max<std::size_t>(4, 2 * INLINE) : 2 * m_heap.size());
        slot = probe(m_heap.data(), m_heap.size(), key);
    }
    *slot = SLOT{ENTRY<KEY, VALUE>{key, value}, dtm_slot_tag(dtm_key_hash(key))};
    ++m_count;
    return true;
}

template <class KEY, class VALUE, std::size_t INLINE>
void DTM_NODE::DATA_TABLE<KEY, VALUE, INLINE>::rehash(std::size_t count)
{
    std::vector<SLOT> slots(count, SLOT{});
    for_each([&](const ENTRY<KEY, VALUE>& e) {
        *probe(slots.data(), count, e.m_key) = SLOT{e, dtm_slot_tag(dtm_key_hash(e.m_key))};
    });
    m_heap.swap(slots);
    m_inline.fill(SLOT{});
}

template <class KEY, class VALUE, std::size_t INLINE>
template <class F>
void DTM_NODE::DATA_TABLE<KEY, VALUE, INLINE>::for_each(F f) const
{
    for (const SLOT& slot : m_heap)
    {
        if (slot.m_tag != 0)
        {
            f(slot.m_entry);
        }
    }
    for (const SLOT& slot : m_inline)
    {
        if (slot.m_tag != 0)
        {
            f(slot.m_entry);
        }
    }
}

template <class KEY, class VALUE, std::size_t INLINE>
std::vector<DTM_NODE::ENTRY<KEY, VALUE>> DTM_NODE::DATA_TABLE<KEY, VALUE, INLINE>::sorted() const
{
    std::vector<ENTRY<KEY, VALUE>> entries;
    entries.reserve(m_count);
    for_each([&](const ENTRY<KEY, VALUE>& e) { entries.push_back(e); });
    std::sort(entries.begin(), entries.end(),
              [](const ENTRY<KEY, VALUE>& a, const ENTRY<KEY, VALUE>& b) { return a.m_key < b.m_key; });
    return entries;
}
