// Reads arbitrary text as a time value and runs every conversion on it.
#include "big_time.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (bool strict : {true, false})
    {
        const BIG_TIME t(text.c_str(), BIG_TIME::TU_PS, strict);
        (void)t.convert_to_tsm_delay();
        (void)t.to_string(BIG_TIME::TU_MHZ, 2, true);
        (void)t.to_string(BIG_TIME::TU_NS, 18, false);
        (void)(t + t).to_string_without_unit(BIG_TIME::TU_NONE);
    }
    return 0;
}
