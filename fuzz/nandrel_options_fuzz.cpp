// The engine's option texts: a number or a range is decoded or refused, and what is decoded
// lies in its bounds and reads back the same.
#include "kivo2_programmer_engine.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    int value = -5;
    if (KIVO2_PROGRAMMER_ENGINE::decode_int_option(value, text.c_str(), 0, 0x7FFFFFFF)) {
        if (value < 0)
            __builtin_trap();
    } else if (value != -5) {
        __builtin_trap();
    }
    const char* end = nullptr;
    value = -5;
    if (KIVO2_PROGRAMMER_ENGINE::decode_int_option(value, text.c_str(), -100, 100, &end) &&
        (value < -100 || value > 100 || end < text.c_str() || end > text.c_str() + text.size()))
        __builtin_trap();
    unsigned long start = 0;
    unsigned long length = 0;
    if (KIVO2_PROGRAMMER_ENGINE::decode_range(start, length, text.c_str())) {
        if (start > 0x7FFFFFFF || length > 0x7FFFFFFF)
            __builtin_trap();
        const std::string again = std::to_string(start) + "+" + std::to_string(length);
        unsigned long start2 = 1;
        unsigned long length2 = 1;
        if (!KIVO2_PROGRAMMER_ENGINE::decode_range(start2, length2, again.c_str()) || start2 != start ||
            length2 != length)
            __builtin_trap();
    }
    return 0;
}
