// Hash code and equality of the string form of QTL_HASH, and the memory of its tables.
#include "qtl_hash.h"

#include <sys/mman.h>

#include <cstring>
#include <new>

#include "gen.h"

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

std::uint32_t qtl_hash_string_code(const char* key)
{
    std::uint32_t h = 0;
    for (const char* p = key; *p != '\0'; ++p)
    {
        h ^= static_cast<std::uint32_t>(fold(*p)) + (h << 5) + (h >> 2);
    }
    return h;
}

bool qtl_hash_string_equal(const char* a, const char* b)
{
    return gen_stricmp(a, b) == 0;
}

// --- Storage of the tables ---------------------------------------------------------------------

namespace
{
// Requests of this size and more are mapped on their own, in whole 2 MiB pages.
constexpr std::size_t k_qtl_hash_large_page = std::size_t(2) << 20;

std::size_t qtl_hash_mapped_length(std::size_t bytes)
{
    return (bytes + k_qtl_hash_large_page - 1) / k_qtl_hash_large_page * k_qtl_hash_large_page;
}
}  // namespace

void* qtl_hash_storage_allocate(std::size_t bytes, bool zeroed)
{
    if (bytes < k_qtl_hash_large_page)
    {
        void* storage = ::operator new(bytes);
        if (zeroed)
        {
            std::memset(storage, 0, bytes);
        }
        return storage;
    }
    // Map one large page more than needed and cut the ends, so that the block starts on a
    // large page. A fresh mapping reads as zeros, and its pages are only made when touched.
    const std::size_t length = qtl_hash_mapped_length(bytes);
    if (length < bytes || length + k_qtl_hash_large_page < length)
    {
        throw std::bad_alloc();
    }
    void* mapping = ::mmap(nullptr, length + k_qtl_hash_large_page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED)
    {
        throw std::bad_alloc();
    }
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(mapping);
    const std::uintptr_t aligned = (start + k_qtl_hash_large_page - 1) / k_qtl_hash_large_page * k_qtl_hash_large_page;
    const std::size_t head = aligned - start;
    if (head != 0)
    {
        ::munmap(mapping, head);
    }
    if (head != k_qtl_hash_large_page)
    {
        ::munmap(reinterpret_cast<void*>(aligned + length), k_qtl_hash_large_page - head);
    }
    // Only advice: without large pages the block works the same.
    ::madvise(reinterpret_cast<void*>(aligned), length, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
}

void qtl_hash_storage_release(void* storage, std::size_t bytes) noexcept
{
    if (storage == nullptr)
    {
        return;
    }
    if (bytes < k_qtl_hash_large_page)
    {
        ::operator delete(storage);
        return;
    }
    ::munmap(storage, qtl_hash_mapped_length(bytes));
}
