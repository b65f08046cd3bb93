// An ordered table of the pin model kept as one sorted array of (key, value) pairs: the
// interface of an ordered map for the operations the model uses, iteration in ascending key
// order, and look-ups that reach a key equal to its position at once (the io indices of a block
// type usually run 0 to n-1), any other key by binary search.  Inserting a key in the middle
// moves the entries after it, and any insertion may move every entry: hold no reference or
// iterator into the table across an insertion.
#pragma once

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

template <class K, class V>
class ASMIO_FLAT_MAP
{
    static_assert(std::is_integral_v<K>, "keys are io indices");

public:
    using key_type = K;
    using mapped_type = V;
    using value_type = std::pair<K, V>;
    using iterator = typename std::vector<value_type>::iterator;
    using const_iterator = typename std::vector<value_type>::const_iterator;
    using size_type = std::size_t;

    ASMIO_FLAT_MAP() = default;
    // Like an ordered map: of equal keys the first is kept.
    ASMIO_FLAT_MAP(std::initializer_list<value_type> entries)
    {
        for (const value_type& entry : entries)
            emplace(entry.first, entry.second);
    }

    iterator begin() { return m_entries.begin(); }
    iterator end() { return m_entries.end(); }
    const_iterator begin() const { return m_entries.begin(); }
    const_iterator end() const { return m_entries.end(); }
    size_type size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }
    void clear() { m_entries.clear(); }

    iterator find(K key) { return begin() + (find_position(key) - m_entries.cbegin()); }
    const_iterator find(K key) const { return find_position(key); }
    size_type count(K key) const { return find(key) != end() ? 1 : 0; }

    V& at(K key)
    {
        iterator it = find(key);
        if (it == end())
            throw std::out_of_range("ASMIO_FLAT_MAP::at");
        return it->second;
    }
    const V& at(K key) const
    {
        const_iterator it = find(key);
        if (it == end())
            throw std::out_of_range("ASMIO_FLAT_MAP::at");
        return it->second;
    }

    // The entry of `key`, made with a value-initialised value when there is none.
    V& operator[](K key) { return emplace(key, V()).first->second; }

    // Adds (key, value) unless the key is there; the entry and whether it was added.
    std::pair<iterator, bool> emplace(K key, const V& value)
    {
        if (m_entries.empty() || m_entries.back().first < key)
        {
            m_entries.emplace_back(key, value);
            return {std::prev(m_entries.end()), true};
        }
        iterator it = find(key);
        if (it != end())
            return {it, false};
        iterator position = std::lower_bound(begin(), end(), key, [](const value_type& e, K k) { return e.first < k; });
        return {m_entries.insert(position, value_type(key, value)), true};
    }

    size_type erase(K key)
    {
        iterator it = find(key);
        if (it == end())
            return 0;
        m_entries.erase(it);
        return 1;
    }

    friend bool operator==(const ASMIO_FLAT_MAP& a, const ASMIO_FLAT_MAP& b) { return a.m_entries == b.m_entries; }

private:
    const_iterator find_position(K key) const
    {
        // Dense tables: the entry of key k sits at position k.
        bool non_negative = true;
        if constexpr (std::is_signed_v<K>)
            non_negative = key >= 0;
        if (non_negative && static_cast<std::make_unsigned_t<K>>(key) < m_entries.size() &&
            m_entries[static_cast<size_type>(key)].first == key)
            return m_entries.cbegin() + static_cast<std::ptrdiff_t>(key);
        const_iterator it = std::lower_bound(m_entries.cbegin(), m_entries.cend(), key,
                                             [](const value_type& e, K k) { return e.first < k; });
        return it != m_entries.cend() && it->first == key ? it : m_entries.cend();
    }

    std::vector<value_type> m_entries;
};
