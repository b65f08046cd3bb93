// Bucket-count sizing of the hash tables.
#include "qtl.h"

#include <climits>

namespace {

bool is_prime(std::uint64_t n)
{
    if (n < 2) {
        return false;
    }
    if (n < 4) {
        return true;
    }
    if (n % 2 == 0 || n % 3 == 0) {
        return false;
    }
    for (std::uint64_t i = 5; i * i <= n; i += 6) {
        if (n % i == 0 || n % (i + 2) == 0) {
            return false;
        }
    }
    return true;
}

// Smallest prime not below n, capped at the largest prime not above `limit`.
std::uint64_t next_prime(std::uint64_t n, std::uint64_t limit)
{
    if (n <= 2) {
        return 2;
    }
    if (n >= limit) {
        n = limit;
        while (!is_prime(n)) {
            --n;
        }
        return n;
    }
    n |= 1u;
    while (n < limit && !is_prime(n)) {
        n += 2;
    }
    if (n >= limit) {
        return next_prime(limit, limit);
    }
    return n;
}

constexpr std::uint64_t k_u32_limit = 0xFFFFFFFFull;
constexpr std::uint64_t k_int_limit = static_cast<std::uint64_t>(INT_MAX);

}  // namespace

std::uint32_t qtl_hash_50_percent_increase_size(std::uint32_t requested)
{
    const std::uint64_t grown = static_cast<std::uint64_t>(requested) + requested / 2;
    return static_cast<std::uint32_t>(next_prime(grown < 3 ? 3 : grown, k_u32_limit));
}

int qtl_hash_lite_get_next_prime(int n)
{
    if (n <= 2) {
        return 2;
    }
    return static_cast<int>(next_prime(static_cast<std::uint64_t>(n), k_int_limit));
}

int qtl_hash_lite_50_percent_increase_size(int size)
{
    const std::uint64_t s = size < 2 ? 2 : static_cast<std::uint64_t>(size);
    return static_cast<int>(next_prime(s + s / 2, k_int_limit));
}
