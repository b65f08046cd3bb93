// Case-insensitive chained hash from a C string key to an int value.
//
// The hash stores the key pointers it is given, never copies of the strings:
// whoever inserts a key keeps the string alive for as long as the hash.
// Two keys that differ only in the case of ASCII letters are one key.
#pragma once

#include <cstdint>

// Same definition as in qtl.h, so that this header stands on its own.
#ifndef NESTRELL_EXPORT
#define NESTRELL_EXPORT __attribute__((visibility("default")))
#endif

class NESTRELL_EXPORT QTL_HASH
{
public:
    // Number of chains of a hash that has just been made.
    static constexpr uint32_t INITIAL_BUCKET_COUNT = 61;

    QTL_HASH();
    ~QTL_HASH();

    QTL_HASH(const QTL_HASH&) = delete;
    QTL_HASH& operator=(const QTL_HASH&) = delete;

    // The value of the key (ignoring case); a node with value 0 is added first
    // when the key is not there. The reference stays valid when the table grows.
    int& find_or_insert(const char* key);

    // Adds the pair only when the key (ignoring case) is not there yet; a present
    // key keeps its value. Returns whether the pair was added.
    bool insert(const char* key, int value);

    bool contains(const char* key) const;

    // The value stored under the key (ignoring case), or null when there is none.
    const int* find(const char* key) const;

    // Growth step, called with the new entry count after every added node: the
    // table grows once the count passes four fifths of the bucket count.
    void reserve(uint32_t n);

    // Frees every node and the bucket array. A cleared hash finds nothing; an
    // insertion into it starts again from a fresh table.
    void clear();

    uint32_t get_bucket_count() const { return m_bucket_count; }
    uint32_t get_entry_count() const { return m_entry_count; }

    // Hash code of a key; its chain is the code modulo the bucket count.
    static uint32_t get_hash_code(const char* key);

private:
    struct NODE
    {
        const char* m_key;
        int m_value;
        NODE* m_next;
        NODE* m_prev;
    };

    NODE* find_node(const char* key) const;
    NODE* add_node(const char* key, int value);

    uint32_t m_bucket_count;
    uint32_t m_entry_count;
    NODE** m_buckets;
};
