// Hash code and equality of the string form of QTL_HASH.
#include "qtl_hash.h"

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
