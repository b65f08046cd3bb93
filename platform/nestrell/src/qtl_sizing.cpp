// Bucket-count sizing of the hash tables.
#include "qtl.h"

#include "gen.h"

#include <climits>

namespace {

// The largest primes that the 32-bit and the int sizes can hold.
constexpr std::uint64_t k_u32_limit = 4294967291ull;
constexpr std::uint64_t k_int_limit = static_cast<std::uint64_t>(INT_MAX);  // 2^31 - 1 is prime

// Smallest prime not below n, capped at `limit`, itself the largest prime of its range.
std::uint64_t next_prime(std::uint64_t n, std::uint64_t limit)
{
    if (n >= limit) {
        return limit;
    }
    const std::uint64_t p = gen_hash_next_size(n);
    return p > limit ? limit : p;
}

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
