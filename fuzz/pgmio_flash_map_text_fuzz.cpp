// Feeds arbitrary text to the compact flash map reader; every mapping is also written back.
#include "pgmio_flash_mapping.h"
#include "pgmio_pcf_info_export.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace
{
// The blocks of a text together may not pass the device's bits; without a device that is 2^32
// bits, which a short text reaches and the reader then allocates and fills (half a GiB, seconds
// per input).  A device of 2^24 bits keeps every input cheap and still takes every block kind.
const PGMIO_PCF_FILE_INFO* flash_map_text_fuzz_device()
{
    static const PGMIO_PCF_FILE_INFO* const device = [] {
        auto* info = new PGMIO_PCF_FILE_INFO();
        info->m_data_fields = new std::vector<PGMIO_PCF_FIELD*>{new PGMIO_PCF_FIELD(0, 0, 0, 256, 0, 0, 0)};
        info->set_n_fields(1);
        return info;
    }();
    return device;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    PGMIO_FLASH_MAPPING mapping(flash_map_text_fuzz_device());
    if (mapping.parse_flash_map_text(text, "", false))
    {
        std::string out;
        mapping.create_flash_map_text(&out, 0);
    }
    return 0;
}
