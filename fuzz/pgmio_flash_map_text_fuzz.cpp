// Feeds arbitrary text to the compact flash map reader; every mapping is also written back.
#include "pgmio_flash_mapping.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    PGMIO_FLASH_MAPPING mapping;
    // Without a device: texts whose buffers together pass 2^32 bits are refused before they
    // are allocated.  Keep the fuzzer's inputs small enough that accepted texts stay cheap.
    if (mapping.parse_flash_map_text(text, "", false))
    {
        std::string out;
        mapping.create_flash_map_text(&out, 0);
    }
    return 0;
}
