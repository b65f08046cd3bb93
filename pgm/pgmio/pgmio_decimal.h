// The one reader of plain decimal numbers in the library's text formats: one to ten digits
// "0" to "9" and nothing else (no sign, no blank, no prefix), of a value that fits 32 bits.
// Internal to the library; not exported.  Thread-safe.
#pragma once

#include <cstdint>
#include <string>

// True with `value` set when `text` is such a number; false with `value` unchanged otherwise.
inline bool pgmio_decimal(const std::string& text, std::uint32_t& value)
{
    if (text.empty() || text.size() > 10)
        return false;
    std::uint64_t v = 0;
    for (char c : text)
    {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (v > 0xFFFFFFFFull)
        return false;
    value = static_cast<std::uint32_t>(v);
    return true;
}
