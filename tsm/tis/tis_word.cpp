// Bounded decimal reading of command words.
#include "tis_word.h"

#include <cctype>
#include <cstdint>

// Stops at the first character that is not a digit and still succeeds, so "12ab" gives 12.
bool tis_read_decimal_word(const char* text, int* value)
{
    const char* p = text;
    while (std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
    {
        negative = *p == '-';
        ++p;
    }
    std::int64_t magnitude = 0;
    // -2147483648 fits 32 bits, 2147483648 does not.
    const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
    for (; *p >= '0' && *p <= '9'; ++p)
    {
        magnitude = magnitude * 10 + (*p - '0');
        // Testing after each digit keeps the 64-bit magnitude from overflowing, however long the
        // word.
        if (magnitude > limit)
            return false;
    }
    *value = static_cast<int>(negative ? -magnitude : magnitude);
    return true;
}
